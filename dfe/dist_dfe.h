#pragma once
// What the NF-e and MDF-e distribution services share: the request's
// fields and NSU groups, the answer retDistDFeInt with its docZip documents,
// and the reading of a processed event of the batch.
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "dfe/retorno_dfe.h"
#include "dfe/doc_zip.h"
#include "dfe/mensagem_dfe.h"
#include "dfe/web_service_documento.h"
#include "foundation/codes/document_codes.h"
#include "foundation/codes/event_codes.h"
#include "foundation/gerador.h"
#include "foundation/leitor.h"
#include "foundation/leitor_campos.h"
#include "rtl/collection.h"
#include "rtl/datetime.h"
#include "rtl/exception.h"

namespace dfe {

// The request's fields both documents carry.
class TDistDFeIntBase {
public:
  foundation::TGerador& Gerador() { return gerador_; }

  std::string Versao;
  foundation::TfisTipoAmbiente tpAmb = foundation::taProducao;
  std::string CNPJCPF;
  std::string ultNSU;  // used when no other query is chosen
  std::string NSU;

protected:
  // consNSU with NSU.
  void GerarConsultaNSU();
  // distNSU with ultNSU.
  void GerarDistribuicaoNSU();

  foundation::TGerador gerador_;
};

// The NSU as the 15 digits of the request (one that is no number as zero).
std::string NSUComQuinzeDigitos(std::string_view NSU);

class TDetEventoCTe {
public:
  std::string chCTe;
  foundation::TfisModalCTe modal = foundation::modCodigo01;
  rtl::TDateTime dhEmi = 0;
  std::string nProt;
  rtl::TDateTime dhRecbto = 0;
};

class TDetEventoEmit {
public:
  std::string CNPJ;
  std::string IE;
  std::string xNome;
};

// Qt defines emit as an empty macro; the member keeps its name wherever Qt is included.
#pragma push_macro("emit")
#undef emit
// The detail of a processed event of the batch; the invoice's adds its
// correction text.
class TDetEventoDoProc {
public:
  std::string versao;
  std::string descEvento;
  std::string nProt;
  std::string xJust;
  TDetEventoCTe CTe;
  TDetEventoEmit emit;
};
#pragma pop_macro("emit")

// The authority's registration of a processed event of the batch, and the
// event itself, but for the document's key, whose name each family has its
// own.
class TRetInfEventoDoProc : public TCamposRegistroEvento {
public:
  std::string CNPJDest;
};

template <class TDet, class TRet>
class TProcEventoDoLote {
public:
  std::string Id;
  int cOrgao = 0;
  foundation::TfisTipoAmbiente tpAmb = foundation::taProducao;
  std::string CNPJ;
  rtl::TDateTime dhEvento = 0;
  foundation::TfisTpEvento tpEvento = foundation::teNaoMapeado;
  int nSeqEvento = 0;
  std::string verEvento;
  TDet detEvento;
  TRet RetInfEvento;
};

// The 44 characters after Prefixo in the first Id attribute after the
// opening of Grupo in Texto; empty when there is none.
std::string ChaveDoId(const std::string& Texto, std::string_view Grupo, std::string_view Prefixo);

// The fields of a processed event's infEvento (the current group of L):
// the document's key goes to Chave from TagChave.
template <class ProcEvento>
void LerInfEventoDoProc(foundation::TLeitor& L, ProcEvento& p, std::string& Chave,
                        std::string_view TagChave) {
  using namespace foundation::leitura;
  p.cOrgao = Inteiro(L, "cOrgao");
  p.tpAmb = mensagem::Ambiente(L);
  p.CNPJ = Texto(L, "CNPJ");
  Chave = Texto(L, TagChave);
  p.dhEvento = DataHora(L, "dhEvento");
  p.tpEvento = Codigo(L, "tpEvento", foundation::StrToTpEvento);
  p.nSeqEvento = Inteiro(L, "nSeqEvento");
  p.verEvento = Texto(L, "verEvento");
}

// Qt defines emit as an empty macro; the member keeps its name wherever Qt is included.
#pragma push_macro("emit")
#undef emit
// The detEvento group of a processed event when present (the current group
// of L moves into it), with its CT-e and issuer groups; xCorrecao for the
// events whose detail holds one.
template <class DetEvento>
void LerDetEventoDoProc(foundation::TLeitor& L, DetEvento& d) {
  using namespace foundation::leitura;
  if (L.ExtrairGrupo(2, "detEvento").empty()) return;
  d.versao = mensagem::Versao(L, "detEvento");
  d.nProt = Texto(L, "nProt");
  d.xJust = Texto(L, "xJust");
  if constexpr (requires { d.xCorrecao; }) d.xCorrecao = Texto(L, "xCorrecao");
  d.descEvento = Texto(L, "descEvento");
  if (!L.ExtrairGrupo(3, "CTe").empty()) {
    d.CTe.chCTe = Texto(L, "chCTe");
    d.CTe.modal = Codigo(L, "modal", foundation::StrToModal);
    d.CTe.dhEmi = DataHora(L, "dhEmi");
    d.CTe.nProt = Texto(L, "nProt");
    d.CTe.dhRecbto = DataHora(L, "dhRecbto");
  }
  if (!L.ExtrairGrupo(3, "emit").empty()) {
    d.emit.CNPJ = Texto(L, "CNPJ");
    d.emit.IE = Texto(L, "IE");
    d.emit.xNome = Texto(L, "xNome");
  }
}
#pragma pop_macro("emit")

// The answer retDistDFeInt; Item is the document kind's docZip item.
template <class Item>
class TRetDistDFeIntBase : public TCabecalhoRetornoDFe {
public:
  rtl::TDateTime dhResp = 0;
  std::string ultNSU;
  std::string maxNSU;
  rtl::TCollectionOf<Item> docZip;
  // The whole answer as read.
  std::string XML;

protected:
  // Reads Leitor().Arquivo; false when retDistDFeInt is absent. Each docZip
  // is read as LerDocZips does, with Schema and Ler; a malformed value
  // outside the documents raises rtl::Exception with the converter's message.
  template <class ConverterSchema, class LerDocumento>
  bool LerRetorno(ConverterSchema Schema, LerDocumento Ler) {
    using namespace foundation::leitura;
    auto& L = leitor_;
    XML = L.Arquivo;
    try {
      if (L.ExtrairGrupo(1, "retDistDFeInt").empty()) return false;
      mensagem::LerCabecalho(L, "retDistDFeInt", *this);
      dhResp = DataHora(L, "dhResp");
      ultNSU = Texto(L, "ultNSU");
      maxNSU = Texto(L, "maxNSU");
    } catch (const std::exception& e) {
      throw rtl::Exception(e.what());
    }
    docZip.Clear();
    LerDocZips(L, docZip, Schema, Ler);
    return true;
  }
};

// The distribution clients' texts and success: documents found (137, 138).
inline constexpr const char* kDistribuicaoInoperante =
    "WebService Distribuição de DFe:\r\n- Inativo ou Inoperante tente novamente.";
inline bool DistribuicaoRespondida(int cStat) { return cStat == 137 || cStat == 138; }

// The summary of a distribution answer r.
template <class R>
std::string ResumoDaDistribuicao(const R& r) {
  return ResumoDoRetorno(r) + LinhaResumo("Resposta", DataHoraTexto(r.dhResp)) +
         LinhaResumo("Último NSU", r.ultNSU) + LinhaResumo("Máximo NSU", r.maxNSU);
}

// A distribution client over its family's web-service base: the query's
// company and NSUs, the answer Retorno it owns (recreated by Clear), the
// files' suffixes, the summary and the text of a service that does not answer.
template <class Base, class Retorno>
class TDistribuicaoDFeBase : public Base {
public:
  using Base::Base;

  void Clear() override {
    Base::Clear();
    this->SufixoEnvio = "con-dist-dfe";
    this->SufixoResposta = "dist-dfe";
    FRetDistDFeInt = std::make_unique<Retorno>();
  }

  std::string CNPJCPF;
  std::string ultNSU;
  std::string NSU;
  Retorno& RetDistDFeInt() { return *FRetDistDFeInt; }

protected:
  std::string MensagemDeRetorno() override { return ResumoDaDistribuicao(*FRetDistDFeInt); }
  std::string MensagemDeErro(const std::exception&) override { return kDistribuicaoInoperante; }

  std::unique_ptr<Retorno> FRetDistDFeInt;
};

}  // namespace dfe
