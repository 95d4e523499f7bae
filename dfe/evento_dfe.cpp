/*
 * Helpers for event XML: they write a CNPJ or CPF, give a date its UTC offset, and read a
 * signature block into its record.
 */
#include "dfe/evento_dfe.h"

#include "foundation/codigos_ibge.h"
#include "foundation/cpf_cnpj.h"
#include "foundation/time_zone.h"

namespace dfe {

using namespace foundation;

void GerarCampoCNPJouCPF(TGerador& g, std::string_view Documento, std::string_view IdCNPJ,
                         std::string_view IdCPF, std::string_view AlertaCNPJ,
                         std::string_view AlertaCPF) {
  // The digit count picks the tag: 14 is a CNPJ, 11 a CPF. With another length, or no digits,
  // nothing is written and no alert is raised.
  const std::string d = rtl::KeepDigits(Documento);
  if (d.size() == 14) {
    g.GerarCampo(fcTexto, IdCNPJ, "CNPJ", 14, 14, 1, d, "CNPJ(MF)");
    // The field is already written when the check fails; the alert only reports it.
    if (!ValidarCNPJ(d)) g.GerarAlerta(AlertaCNPJ, "CNPJ", "CNPJ(MF)", kConteudoInvalido);
  } else if (d.size() == 11) {
    g.GerarCampo(fcTexto, IdCPF, "CPF", 11, 11, 1, d, "CPF");
    if (!ValidarCPF(d)) g.GerarAlerta(AlertaCPF, "CPF", "CPF", kConteudoInvalido);
  }
}

std::string DataHoraComFuso(rtl::TDateTime DataHora, int CodigoUF) {
  return DataHoraParaISO(DataHora) + UTCPorUF(CodigoUFParaUF(CodigoUF), DataHora);
}

void LerAssinatura(TLeitor& L, TSignatureBlock& s) {
  std::string uri = L.LerAtributo("Reference URI=").AsString();
  // A local reference such as #ID123 is kept as ID123.
  if (uri.starts_with('#')) uri.erase(0, 1);
  s.URI = std::move(uri);
  s.DigestValue = leitura::Texto(L, "DigestValue");
  s.SignatureValue = leitura::Texto(L, "SignatureValue");
  s.X509Certificate = leitura::Texto(L, "X509Certificate");
}

}  // namespace dfe
