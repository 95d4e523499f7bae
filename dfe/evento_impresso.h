#pragma once
// The row of the event printout that the DANFE and the DAMDFE fill alike
// from one event of a lot and the authority's registration of it.
#include <string>

#include "foundation/chave_acesso.h"
#include "foundation/codes/document_codes.h"
#include "rtl/data_set.h"
#include "rtl/text.h"

namespace dfe {

// Into the current record of ds: the event's description Descricao, its
// type code, short description, authority, environment, date, sequence and
// version Versao; the parts of the document's key Chave (model, series,
// number, month/year), the key for the bar code and in groups of four
// digits; the answer's status, reason and protocol.
template <class Evento, class Registro>
void PreencherEventoImpresso(rtl::TClientDataSet& ds, const Evento& e, const Registro& r, const std::string& Chave,
                             const std::string& Descricao, const std::string& Versao) {
  const auto set = [&](const char* f, const rtl::Variant& v) { ds.FieldByName(f).SetValue(v); };
  set("DescricaoTipoEvento", Descricao);
  set("Modelo", rtl::Copy(Chave, 21, 2));
  set("Serie", rtl::Copy(Chave, 23, 3));
  set("Numero", rtl::Copy(Chave, 26, 9));
  set("MesAno", rtl::Copy(Chave, 5, 2) + "/" + rtl::Copy(Chave, 3, 2));
  set("Barras", Chave);
  set("ChaveAcesso", foundation::FormatarChaveAcesso(Chave));
  set("cOrgao", e.cOrgao());
  set("tpAmb", e.tpAmb == foundation::taProducao ? "PRODUÇÃO" : "HOMOLOGAÇÃO - SEM VALOR FISCAL");
  set("dhEvento", rtl::Variant::FromDateTime(e.dhEvento));
  set("TipoEvento", e.TipoEvento());
  set("DescEvento", e.DescEvento());
  set("nSeqEvento", e.nSeqEvento);
  set("versaoEvento", Versao);
  set("cStat", r.cStat);
  set("xMotivo", r.xMotivo);
  set("nProt", r.nProt);
}

}  // namespace dfe
