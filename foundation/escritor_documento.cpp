/*
 * Checks values before turning them into text, and reports a bad one as an alert in the generator.
 * IdDaChave runs its checks first and builds the key only when they pass; DataHoraDoCampo decodes
 * the date before it formats it.
 */
#include "foundation/escritor_documento.h"

#include "foundation/chave_acesso.h"
#include "foundation/codigos_ibge.h"
#include "foundation/time_zone.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace foundation {

std::string IdDaChave(TGerador& G, std::string_view Prefixo, const TCamposChave& Campos,
                      std::initializer_list<TFaixaCampoChave> Faixas, std::string_view IdCNPJ) {
  rtl::DateTimeParts emissao;
  bool valida = ValidarCodigoUF(Campos.cUF) && rtl::TryDecodeDateTime(Campos.Emissao, emissao);
  for (const TFaixaCampoChave& f : Faixas) {
    if (f.Valor >= f.Minimo && f.Valor <= f.Maximo) continue;
    G.GerarAlerta(f.ID, f.TAG, f.Descricao, rtl::Concat(kConteudoInvalido, " [", rtl::IntToStr(f.Valor)) + "]");
    // No early exit: the loop goes on so that one run reports every field of Faixas that is out of
    // range.
    valida = false;
  }
  if (rtl::KeepDigits(Campos.CNPJ).size() > 14) {
    G.GerarAlerta(IdCNPJ, "CNPJ", "CNPJ do emitente", rtl::Concat(kConteudoInvalido, " [", Campos.CNPJ) + "]");
    valida = false;
  }
  std::string id(Prefixo);
  // The key builder must not see values out of range, so the bare prefix leaves here.
  if (!valida) return id;
  const int tipoEmissao = rtl::StrToIntDef(TipoEmissaoToStr(Campos.tpEmis), 0);
  return id + GerarChaveAcesso(Campos.cUF, Campos.Emissao, Campos.CNPJ, Campos.Serie, Campos.Numero, tipoEmissao,
                               Campos.Codigo, Campos.Modelo);
}

std::string DataHoraDoCampo(TGerador& G, rtl::TDateTime DataHora, bool ComOffset, int cUF, std::string_view ID,
                            std::string_view TAG, std::string_view Descricao) {
  rtl::DateTimeParts partes;
  if (!rtl::TryDecodeDateTime(DataHora, partes)) {
    G.GerarAlerta(ID, TAG, Descricao, rtl::Concat(kConteudoInvalido, " [", rtl::FloatToStr(DataHora)) + "]");
    return {};
  }
  std::string s = DataHoraParaISO(DataHora);
  // The offset is asked for this date too, not for the state alone.
  if (ComOffset) s += UTCPorUF(CodigoUFParaUF(cUF), DataHora);
  return s;
}

}  // namespace foundation
