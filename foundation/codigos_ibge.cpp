/*
 * Checks state, country, municipality, service and SUFRAMA codes, and looks municipalities up by
 * code or name in per-state text files. The checks compare against fixed lists framed by bars or
 * compute a check digit; the municipality check builds on the state check. Both look-ups find
 * their file through ArquivoMunicipios and read it afresh on each call, so nothing is cached and
 * no order of calls is needed.
 */
#include "foundation/codigos_ibge.h"

#include <string>
#include <vector>

#include "foundation/calc_digito.h"
#include "foundation/codes/fis_conversao.h"
#include "rtl/exception.h"
#include "rtl/files.h"
#include "rtl/numbers.h"
#include "rtl/strings.h"
#include "rtl/text.h"

namespace foundation {

namespace {

// Four digits per code, zeros in front included, with a bar on both sides of every entry; NaLista
// finds an entry only in that form.
constexpr std::string_view kPaisesIrregulares =
    "|0132|7560|0175|0230|0370|0400|0418|0434|0477|0531|0590|0639|0647|0655|0698|0728|0736|0779|"
    "0809|0817|0833|0850|0876|0884|2291|0906|0973|0981|1015|1058|1082|1112|0310|1155|1198|1279|"
    "1457|1414|1490|1511|1546|1376|1538|7889|1589|1600|1635|5118|7412|1651|1694|1732|1775|8885|"
    "1830|1872|1902|1937|1961|1988|1953|1996|2321|7838|2356|2402|6874|2445|2399|2437|2470|2461|"
    "2453|2496|2518|2534|2550|2593|8702|2674|2712|1619|2755|2810|2852|2895|2917|2933|2976|3018|"
    "3050|3093|3131|3174|1504|3379|3255|3298|3344|3310|3417|3450|3514|3557|3573|3611|3654|3727|"
    "3697|3751|3794|3832|3867|3913|3999|1508|3964|4030|4111|4200|4235|4260|4278|4316|4340|4383|"
    "4405|4421|4456|4472|4499|4502|4525|4553|4588|4618|4642|4677|3595|4723|4740|4766|4774|4855|"
    "4880|4936|0930|4995|4901|5053|4944|4952|4979|4985|5010|5070|5088|5177|5215|5258|5282|5312|"
    "5355|5380|5428|5487|5568|5665|5738|5754|5800|5452|5762|5860|5894|5932|5991|6033|6114|6076|"
    "6238|6254|6289|6408|6475|6602|6700|6750|6769|6858|6781|6777|6904|6912|6971|7102|7153|6955|"
    "7005|7056|7285|7358|7370|7315|7447|7480|7501|7544|7595|7641|7676|7706|7722|7765|7803|7919|"
    "7820|7951|8001|8109|8052|8150|8206|8230|8249|8273|8281|8311|8338|8451|8478|5517|8486|8508|"
    "8583|8630|8664|8737|8907|6653|";

// Municipalities whose check digit does not follow the rule.
constexpr std::string_view kMunicipiosIrregulares =
    "|2201919|2202251|2201988|2611533|3117836|3152131|4305871|5203939|5203962|";

// Items carry no leading zero, so 1.07 is "107". The doubled bars could match only an empty item,
// which IntToStr never produces.
constexpr std::string_view kItensServico =
    "|101|102|103|104|105|106|107|108|201|302|303||304|305|401|402|403|404|405|406|407|408|409||"
    "410|411|412|413|414|415|416|417|418|419|420||421|422|423|501|502|503|504|505|506|507|508||"
    "509|601|602|603|604|605|701|702|703|704|705||706|707|708|709|710|711|712|713|716|717|718||"
    "719|720|721|722|801|802|901|902|903||1001|1002|1003|1004|1005|1006|1007|1008|1009|1010|1101||"
    "1102|1103|1104|1201|1202|1203|1204|1205|1206|1207|1208||1209|1210|1211|1212|1213|1214|1215|"
    "1216|1217|1302|1303||1304|1305|1401|1402|1403|1404|1405|1406|1407|1408|1409||1410|1411|1412|"
    "1413|1501|1502|1503|1504|1505|1506|1507||1508|1509|1510|1511|1512|1513|1514|1515|1516|1517|"
    "1518||1601|1701|1702|1703|1704|1705|1706|1708|1709|1710|1711||1712|1713|1714|1715|1716|1717|"
    "1718|1719|1720|1721|1722||1723|1724|1801|1901|2001|2002|2003|2101|2201|2301|2401||2501|2502|"
    "2503|2504|2601|2701|2801|2901|3001|3101|3201||3301|3401|3501|3601|3701|3801|3901|4001|";

// The bars around the item force a whole match: "10" is not found in "|101|".
bool NaLista(std::string_view lista, std::string_view item) {
  return rtl::Pos("|" + std::string(item) + "|", lista) > 0;
}

// The municipality file of a state, "" when it does not exist.
std::string ArquivoMunicipios(std::string_view UF, std::string_view Pasta) {
  // Either folder gets its trailing delimiter in the next step, so the file name can simply be
  // appended.
  std::string pasta = Pasta.empty() ? rtl::HostFolder() + "MunIBGE" : rtl::NormalizePath(Pasta);
  pasta = rtl::IncludeTrailingPathDelimiter(pasta);
  // "SP" leads to "MunIBGE-UF35.txt", in whatever case the file is stored. An unknown state has
  // code 0, and the name built from it normally finds no file, which callers see as "".
  const std::string arquivo = rtl::FindFileCaseInsensitive(
      pasta + "MunIBGE-UF" + rtl::IntToStr(UFParaCodigoUF(UF)) + ".txt");
  return rtl::FileExists(arquivo) ? arquivo : "";
}

std::vector<std::string> LinhasDoArquivo(const std::string& arquivo) {
  rtl::TStringList linhas;
  linhas.SetText(rtl::ReadFileBytes(arquivo));
  return linhas.Items();
}

}  // namespace

std::string CodigoUFParaUF(int Codigo) {
  // ValidarCodigoUF relies on this answer, so 90 and 91 also pass as the first two digits of a
  // municipality code.
  if (Codigo == 90 || Codigo == 91) return "DF";
  return CodigoIBGEParaUF(Codigo);
}

int UFParaCodigoUF(std::string_view UF) {
  const int codigo = UFParaCodigoIBGE(UF);
  // A negative answer from the lookup becomes 0, leaving callers a single value for "no state".
  return codigo < 0 ? 0 : codigo;
}

bool ValidarCodigoUF(int Codigo) { return !CodigoUFParaUF(Codigo).empty(); }

bool ValidarUF(std::string_view UF) { return UF == "EX" || UFParaCodigoIBGE(UF) > 0; }

int ValidarCodigoPais(int Codigo) {
  // Keeps the text below at exactly four digits, without a minus sign.
  if (Codigo < 0 || Codigo > 9999) return -1;
  const std::string c = rtl::RightStr("0000" + rtl::IntToStr(Codigo), 4);
  // Asked before the digit is computed, so a listed code answers 1 even if its digit would agree,
  // as for 1058: 4 + 0 + 10 = 14, rest 3, digit 8.
  if (NaLista(kPaisesIrregulares, c)) return 1;
  const int soma = (c[0] - '0') * 4 + (c[1] - '0') * 3 + (c[2] - '0') * 2;
  const int resto = soma % 11;
  // Rests 0 and 1 would give 11 and 10, which are not single digits, so they become 0. Code 19 is
  // read as "0019": sum 2, rest 2, digit 9, answer 0.
  const int digito = resto < 2 ? 0 : 11 - resto;
  return digito == c[3] - '0' ? 0 : -1;
}

bool ValidarCodigoMunicipio(int Codigo) {
  // Accepted ahead of the other tests, since 99 is not a state code and would be refused.
  if (Codigo == 9999999) return true;
  const std::string t = rtl::IntToStr(Codigo);
  // A code that shares its first six digits with a listed one is settled here. The rule would give
  // 2201911, but the list holds 2201919, so only the latter passes.
  if (rtl::Pos("|" + rtl::Copy(t, 1, 6), kMunicipiosIrregulares) > 0)
    return NaLista(kMunicipiosIrregulares, t);
  // The digit test also refuses a negative number of seven characters, before the characters are
  // used in arithmetic.
  if (t.size() != 7 || !rtl::IsAllDigits(t)) return false;
  if (!ValidarCodigoUF(rtl::StrToInt(t.substr(0, 2))) || t.substr(2, 4) == "0000") return false;
  static constexpr int kPesos[7] = {1, 2, 1, 2, 1, 2, 0};
  int soma = 0;
  for (int i = 0; i < 7; ++i) {
    const int p = (t[i] - '0') * kPesos[i];
    // A two-digit product counts as the sum of its digits. For 3550308 the terms are 3, 1 (from
    // 10), 5, 0, 3 and 0: sum 12, rest 2, digit 8. The last weight is 0, which keeps the check
    // digit itself out of the sum.
    soma += p >= 10 ? p / 10 + p % 10 : p;
  }
  const int resto = soma % 10;
  const int digito = resto == 0 ? 0 : 10 - resto;
  return digito == t[6] - '0';
}

bool ValidarCodigoServico(int Codigo) { return NaLista(kItensServico, rtl::IntToStr(Codigo)); }

bool ValidarModeloReferenciado(int Modelo, double Versao) {
  // Model 2 is accepted from version 4.00 on; model 1 in any version.
  return NaLista(Versao >= 4.00 ? "|1|2|" : "|1|", rtl::IntToStr(Modelo));
}

bool ValidarSUFRAMA(std::string_view Inscricao) {
  const std::string d = rtl::KeepDigits(Inscricao);
  if (d.size() < 9) return false;
  // Digits after the ninth do not affect the answer.
  return Modulo11(d.substr(0, 8), 2, 9) == d.substr(8, 1);
}

std::string AjustarNro(bool Ajustar, std::string_view Numero) {
  std::string n = rtl::Trim(Numero);
  // "5" becomes "005" and "42" becomes "042"; "12A" and "1234" stay as they are. Outer blanks go
  // even when Ajustar is false.
  if (Ajustar && rtl::IsAllDigits(n)) {
    if (n.size() == 1) return "00" + n;
    if (n.size() == 2) return "0" + n;
  }
  return n;
}

std::string NomeMunicipioPorCodigo(std::string_view UF, int Codigo, std::string_view Pasta) {
  const std::string arquivo = ArquivoMunicipios(UF, Pasta);
  if (arquivo.empty()) return "";
  const std::string codigo = rtl::IntToStr(Codigo);
  // Each line is taken as a copy because the code is cut out of it to leave the name.
  for (std::string linha : LinhasDoArquivo(arquivo)) {
    const int p = rtl::Pos(codigo, linha);
    if (p > 0) {
      rtl::Delete(linha, p, rtl::Length(codigo));
      return rtl::Trim(linha);
    }
  }
  return "";
}

int CodigoMunicipioPorNome(std::string_view Nome, std::string_view UF, std::string_view Pasta) {
  const std::string arquivo = ArquivoMunicipios(UF, Pasta);
  if (arquivo.empty()) return 0;
  const std::string nome = rtl::UpperCase(rtl::StripAccents(Nome));
  // An empty name is a prefix of every line and would pick the first one.
  if (nome.empty()) return 0;
  // The whole name wins over a longer name that begins with it, wherever the
  // files list them ("SAO DOMINGOS DO CARIRI" before "SAO DOMINGOS").
  std::string primeiro;
  for (const std::string& linha : LinhasDoArquivo(arquivo)) {
    // The name starts at character 9, after the seven of the code and one separator.
    const std::string nomeLinha = rtl::Copy(rtl::UpperCase(rtl::StripAccents(linha)), 9);
    if (rtl::Copy(nomeLinha, 1, rtl::Length(nome)) != nome) continue;
    if (rtl::TrimRight(nomeLinha) == nome) return rtl::StrToInt(rtl::Trim(rtl::Copy(linha, 1, 7)));
    if (primeiro.empty()) primeiro = linha;
  }
  return primeiro.empty() ? 0 : rtl::StrToInt(rtl::Trim(rtl::Copy(primeiro, 1, 7)));
}

}  // namespace foundation
