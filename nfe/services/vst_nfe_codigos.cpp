// The codes that the printed and the electronic invoice carry besides the
// document: the contingency key of the DANFE and the NFC-e QR code and
// consultation address.
#include "dfe/dfe_ssl.h"
#include "dfe/dfe_ssl_util.h"
#include "foundation/codes/fis_conversao.h"
#include "foundation/time_zone.h"
#include "nfe/services/vst_nfe.h"
#include "nfe/services/vst_nfe_exception.h"
#include "rtl/datetime.h"
#include "rtl/format.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace nfe {

namespace {

std::string Digitos2(int v) { return rtl::FillLeftToWidth(rtl::IntToStr(v), 2, '0'); }

}  // namespace

// Modulo 11 with the weights 2 to 9 repeated from the right. Everything but digits is dropped
// first. With fewer than 35 digits Digito stays 0 and the result is false; with more, Digito comes
// from the first 35 but the result is still false.
bool TVstNFe::DigitoChaveContingencia(std::string_view Chave, int& Digito) {
  static constexpr std::string_view kPesos = "43298765432987654329876543298765432";
  const std::string d = rtl::KeepDigits(Chave);
  Digito = 0;
  if (d.size() < kPesos.size()) return false;
  int soma = 0;
  for (size_t i = 0; i < kPesos.size(); ++i) soma += (d[i] - '0') * (kPesos[i] - '0');
  const int resto = soma % 11;
  // A remainder of 0 or 1 would give 11 or 10, which is not one digit, so both become 0. A sum of
  // 25 leaves 3 and gives 8.
  Digito = resto < 2 ? 0 : 11 - resto;
  return d.size() == kPesos.size();
}

// Joins fixed-width fields that must add up to the 35 digits the check digit needs: state 2, form
// of issue 1, taxpayer 14, value 14, the two tax flags 1 each and day 2. The check digit makes it
// 36. The result of DigitoChaveContingencia is not tested here, so a change to any width must keep
// that total.
std::string TVstNFe::ChaveContingencia(const TNFe& NFe) const {
  const bool exterior = NFe.Dest.EnderDest.UF == "EX";
  std::string chave;
  if (exterior) {
    chave = "99";
  } else {
    // The other party's state is used on an outgoing invoice and the issuer's otherwise. A
    // municipality code starts with its state code, so 3550308 gives "35".
    const int cMun = NFe.Ide.tpNF == tnSaida ? NFe.Dest.EnderDest.cMun : NFe.Emit.EnderEmit.cMun;
    chave = rtl::Copy(rtl::IntToStr(cMun), 1, 2);
  }
  switch (NFe.Ide.tpEmis) {
    case foundation::teContingencia:
    case foundation::teFSDA:
    case foundation::teSVCAN:
    case foundation::teSVCRS: chave += foundation::TipoEmissaoToStr(NFe.Ide.tpEmis); break;
    default: chave += "0"; break;
  }
  chave += exterior ? std::string(14, '0')
                    : rtl::FillLeftToWidth(rtl::Trim(NFe.Dest.CNPJCPF), 14, '0');
  // Rounding comes before the division because Raw() / 100 simply cuts off what lies below a cent.
  // 1234.565 rounds half-even to 1234.56 and becomes "00000000123456".
  const rtl::Currency vNF = NFe.Total.ICMSTot.vNF.Round(2, rtl::RoundMode::HalfEven);
  chave += rtl::FillLeftToWidth(rtl::IntToStr(vNF.Raw() / 100), 14, '0');
  // The flags for ICMS and then for ICMS-ST: 1 when the total is not zero, 2 when it is.
  chave += NFe.Total.ICMSTot.vICMS.IsZero() ? "2" : "1";
  chave += NFe.Total.ICMSTot.vST.IsZero() ? "2" : "1";
  int ano, mes, dia;
  rtl::DecodeDate(NFe.Ide.dEmi, ano, mes, dia);
  chave += Digitos2(dia);
  int digito = 0;
  DigitoChaveContingencia(chave, digito);
  return chave + rtl::IntToStr(digito);
}

// Layouts before 4.00 get veqr000 whatever is configured. From 4.00 on, veqr100 is the floor: a
// configured veqr000 is raised to it and a veqr200 is kept.
TfisVersaoQrCode TVstNFe::VersaoQRCodeEfetiva(TfisVersaoQrCode Configurada, TfisVersaoDF Layout) {
  if (Layout < ve400) return veqr000;
  return Configurada > veqr100 ? Configurada : veqr100;
}

// The address is looked up under the QR code version in force, not under the layout version passed
// in, which only helps to choose it.
std::string TVstNFe::URLConsultaNFCe(int UF, foundation::TfisTipoAmbiente Ambiente, double Versao) {
  bool ok = false;
  const TfisVersaoQrCode q =
      VersaoQRCodeEfetiva(Configuracoes().Geral().VersaoQRCode, DblToVersaoDF(ok, Versao));
  return URLDoServico("NFCe", foundation::CodigoIBGEParaUF(UF), Ambiente, "URL-ConsultaNFCe",
                      VersaoQrCodeToDbl(q));
}

std::string TVstNFe::URLQRCode(int UF, foundation::TfisTipoAmbiente Ambiente,
                               const std::string& Chave, const std::string& Destinatario,
                               rtl::TDateTime DataHoraEmissao, rtl::Currency ValorTotalNF,
                               rtl::Currency ValorTotalICMS, const std::string& DigestValue,
                               double Versao) {
  TGeralConfNFe& g = Configuracoes().Geral();
  // A token made up from the key would be a QR code that no authority accepts.
  std::string csc = g.CSC();
  // The id must read as a number above zero, so "000001" passes while "0" or plain text is
  // refused. The local copy of the CSC is wiped before the throw as well as at the normal end.
  if (csc.empty() || rtl::Trim(g.IdCSC()).empty() || rtl::StrToIntDef(g.IdCSC(), 0) <= 0) {
    dfe::LimparSegredo(csc);
    throw EVstNFeException(
        "CSC e IdCSC não configurados: o QR Code da NFC-e não pode ser gerado.");
  }

  bool ok = false;
  const TfisVersaoQrCode q = VersaoQRCodeEfetiva(g.VersaoQRCode, DblToVersaoDF(ok, Versao));
  const std::string uf = foundation::CodigoIBGEParaUF(UF);
  const std::string url = URLDoServico("NFCe", uf, Ambiente, "URL-QRCode", VersaoQrCodeToDbl(q));

  const std::string chave = rtl::KeepDigits(Chave);
  const std::string dest = rtl::Trim(Destinatario);
  std::string dhHex = dfe::ParaHexa(rtl::FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", DataHoraEmissao) +
                           foundation::UTCPorUF(uf, DataHoraEmissao));
  std::string digHex = dfe::ParaHexa(DigestValue);
  // These states take the hexadecimal text in lower case. The change has to come before p is
  // built, because the hash covers the exact text that goes into the address.
  if (UF == 35 || UF == 41 || UF == 50) {
    dhHex = rtl::LowerCase(dhHex);
    digHex = rtl::LowerCase(digHex);
  }
  const int idToken = rtl::StrToIntDef(g.IdCSC(), 0);
  // Id 1 is written "000001" before version 2.00 and "1" from then on.
  const std::string cIdToken =
      q < veqr200 ? rtl::FillLeftToWidth(rtl::IntToStr(idToken), 6, '0') : rtl::IntToStr(idToken);
  const std::string vNF = ValorTotalNF.ToString(2, '.');
  const std::string vICMS = ValorTotalICMS.ToString(2, '.');
  const std::string amb = foundation::TipoAmbienteToStr(Ambiente);

  std::string p;
  if (q < veqr200) {
    p = "chNFe=" + chave + "&nVersao=100&tpAmb=" + amb;
    if (!dest.empty()) p += "&cDest=" + dest;
    p += "&dhEmi=" + dhHex + "&vNF=" + vNF + "&vICMS=" + vICMS + "&digVal=" + digHex + "&cIdToken=";
  } else {
    p = chave + "|" + VersaoQrCodeToStr(q) + "|" + amb + "|";
    // The 35th digit of an access key is its form of issue. For 9, off-line, the day, total and
    // digest are added; other keys carry only key, version and environment.
    if (rtl::Copy(chave, 35, 1) == "9") {
      int ano, mes, dia;
      rtl::DecodeDate(DataHoraEmissao, ano, mes, dia);
      p += Digitos2(dia) + "|" + vNF + "|" + digHex + "|";
    }
  }
  // The CSC enters the hash but never the returned address. Since p already ends in "cIdToken=" or
  // "|", the id follows it directly, both here and in the address.
  std::string semente = p + cIdToken + csc;
  const std::string hash = SSL().CalcHash(semente, foundation::dgstSHA1, dfe::fhHexa);
  dfe::LimparSegredo(semente);
  dfe::LimparSegredo(csc);

  if (q < veqr200)
    return url + (url.find('?') == std::string::npos ? "?" : "&") + p + cIdToken +
           "&cHashQRCode=" + hash;
  // A configured address that already contains "?p=" does not get it twice.
  return url + (url.find("?p=") == std::string::npos ? "?p=" : "") + p + cIdToken + "|" + hash;
}

}  // namespace nfe
