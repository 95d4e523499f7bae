#pragma once
// What the events of both document families share: the model of one event
// and of the authority's registration of it, the writing of the event element
// (its identification, the detail group the family writes, the signature
// block) and the reading of a saved event and of the authority's answers.
// The element names, field identifiers and the few rules in which the two
// layouts differ are the family's TLeiauteEvento; the key (chNFe, chMDFe)
// and the detail group are the family's own members.
#include <cstdint>
#include <string>
#include <string_view>

#include "dfe/mensagem_dfe.h"
#include "dfe/proc_evento.h"
#include "foundation/chave_acesso.h"
#include "foundation/codes/document_codes.h"
#include "foundation/codes/event_codes.h"
#include "foundation/evento_dfe.h"
#include "foundation/gerador.h"
#include "foundation/leitor.h"
#include "foundation/leitor_campos.h"
#include "foundation/signature_block.h"
#include "rtl/collection.h"
#include "rtl/datetime.h"
#include "rtl/text.h"

namespace dfe {

// Where one family's event layout differs from the other's.
struct TLeiauteEvento {
  TNomesProcEvento Nomes;          // the event element, its registration, the namespace
  std::string_view TagChave;       // the document's key
  std::string_view ChaveInvalida;  // the alert of a key that fails its check
  std::string_view VersaoDetalhe;  // the version attribute of detEvento
  int16_t TamanhoDhEvento;         // the most characters of dhEvento
  // The identifiers of the fields and alerts, in the order they are written;
  // without IdverEvento no verEvento is written.
  std::string_view IdId, IdcOrgao, IdtpAmb, IdCNPJ, IdCPF, AlertaCNPJ, AlertaCPF, IdChave,
      IddhEvento, IdtpEvento, IdnSeqEvento, IdverEvento;
  // An answer without any registration still gives one, empty.
  bool RegistroVazio;
};

// Writes the 14 digits of Documento as CNPJ or its 11 digits as CPF, with the
// alert "Conteúdo inválido" under AlertaCNPJ or AlertaCPF when the check
// digits fail; any other number of digits writes nothing.
void GerarCampoCNPJouCPF(foundation::TGerador& g, std::string_view Documento,
                         std::string_view IdCNPJ, std::string_view IdCPF,
                         std::string_view AlertaCNPJ, std::string_view AlertaCPF);

// A local moment followed by the UTC offset of the state CodigoUF at that moment.
std::string DataHoraComFuso(rtl::TDateTime DataHora, int CodigoUF);

// The values of the Signature group that is L's current group: the
// reference without "#", the digest, the signature and the certificate.
void LerAssinatura(foundation::TLeitor& L, foundation::TSignatureBlock& s);

// The infEvento group of one event, but for the family's key and rules.
template <class Detalhe, foundation::TDocumentoEvento Documento>
class TInfEventoDFe {
public:
  std::string Id;
  foundation::TfisTipoAmbiente tpAmb = foundation::taProducao;
  std::string CNPJ;  // CNPJ or CPF of the author
  void SetcOrgao(int Valor) { cOrgao_ = Valor; }
  rtl::TDateTime dhEvento = 0;
  foundation::TfisTpEvento tpEvento = foundation::teNaoMapeado;
  int nSeqEvento = 0;
  std::string versaoEvento;
  Detalhe detEvento;

  // The six-digit code of tpEvento.
  std::string TipoEvento() const { return foundation::TpEventoToStr(tpEvento); }
  // descEvento of the type; empty for types without one.
  std::string DescEvento() const { return foundation::DescricaoCurtaEvento(tpEvento, Documento); }

protected:
  int cOrgao_ = 0;
};

// The authority's registration of one event, but for the document's key.
class TRetInfEventoDFe : public TCamposRegistroEvento {
public:
  std::string NomeArquivo;  // the saved processed event
  // The answer's infEvento element as received (or the processed event built from it).
  std::string XML;
};

// One event to send, with its signature and the registration it got.
template <class Inf, class Ret>
class TInfEventoCollectionItemDFe {
public:
  TInfEventoCollectionItemDFe() : signature("") {}

  Inf InfEvento;
  // URI is the event's Id, without "#": the event's signature refers to it.
  foundation::TSignatureBlock signature;
  Ret RetInfEvento;
};

// One registration of an answer.
template <class Ret>
class TRetInfEventoCollectionItemDFe {
public:
  Ret RetInfEvento;
};

// The events to send (Colecao) and the writer of their messages.
template <class Colecao>
class TEventoDFe {
public:
  foundation::TGerador& Gerador() { return gerador_; }

  // The lot number, up to 15 digits.
  int64_t idLote = 0;
  Colecao Evento;
  // The event layout version: the versao attributes, and verEvento where written.
  std::string Versao;

protected:
  // Appends the event element of Item to the writer's output: Item's Id set
  // from its type, Chave and sequence; the identification, with dhEvento as
  // given; detEvento with what GerarDetalhe(g, event) writes; and the
  // signature block when it carries a reference. Problems become alerts.
  template <class ItemEvento, class Detalhe>
  void GerarEvento(const TLeiauteEvento& Lt, ItemEvento& Item, const std::string& Chave,
                   const std::string& dhEvento, Detalhe GerarDetalhe) {
    using namespace foundation;
    auto& g = gerador_;
    auto& e = Item.InfEvento;
    e.Id = GerarIdEvento(e.TipoEvento(), Chave, e.nSeqEvento);

    g.GerarGrupo(mensagem::Raiz(Lt.Nomes.Evento, Lt.Nomes.Namespace, Versao));
    g.GerarGrupo("infEvento Id=\"" + mensagem::Atributo(e.Id) + "\"");
    if (rtl::Utf8Length(e.Id) < kTamanhoIdEvento) g.GerarAlerta(Lt.IdId, "ID", "", "ID de Evento inválido");
    g.GerarCampo(fcInteiro, Lt.IdcOrgao, "cOrgao", 1, 2, 1, e.cOrgao());
    g.GerarCampo(fcTexto, Lt.IdtpAmb, "tpAmb", 1, 1, 1, TipoAmbienteToStr(e.tpAmb),
                 "Identificação do Ambiente");
    GerarCampoCNPJouCPF(g, e.CNPJ, Lt.IdCNPJ, Lt.IdCPF, Lt.AlertaCNPJ, Lt.AlertaCPF);
    g.GerarCampo(fcTexto, Lt.IdChave, Lt.TagChave, 44, 44, 1, Chave, "Chave do DFe");
    if (!ValidarChaveAcesso(Chave)) g.GerarAlerta(Lt.IdChave, Lt.TagChave, "Chave do DFe", Lt.ChaveInvalida);
    g.GerarCampo(fcTexto, Lt.IddhEvento, "dhEvento", 1, Lt.TamanhoDhEvento, 1, dhEvento);
    g.GerarCampo(fcInteiro, Lt.IdtpEvento, "tpEvento", 6, 6, 1, e.TipoEvento());
    g.GerarCampo(fcInteiro, Lt.IdnSeqEvento, "nSeqEvento", 1, 2, 1, e.nSeqEvento);
    if (!Lt.IdverEvento.empty()) g.GerarCampo(fcTexto, Lt.IdverEvento, "verEvento", 1, 4, 1, Versao);

    g.GerarGrupo("detEvento " + std::string(Lt.VersaoDetalhe) + "=\"" + mensagem::Atributo(Versao) + "\"");
    GerarDetalhe(g, e);
    g.GerarGrupo("/detEvento");
    g.GerarGrupo("/infEvento");

    if (!Item.signature.URI.empty()) {
      Item.signature.Gerador().Opcoes.IdentarXML = g.Opcoes.IdentarXML;
      Item.signature.GerarXML();
      g.AdicionarTexto(Item.signature.Gerador().ArquivoFormatoXML);
    }
    g.GerarGrupo("/" + std::string(Lt.Nomes.Evento));
  }

  foundation::TGerador gerador_;
};

// Reads what the authority returns about events (the lot answer retEnvEvento
// or one event's answer) and the processed event, a signed event followed by
// its answer, as found in saved files and in protocol queries.
template <class Inf, class Registros>
class TRetEventoDFe {
public:
  TRetEventoDFe() : signature("") {}

  foundation::TLeitor& Leitor() { return leitor_; }
  int64_t idLote = 0;
  std::string versao;
  foundation::TfisTipoAmbiente tpAmb = foundation::taProducao;
  std::string verAplic;
  int cOrgao = 0;
  int cStat = 0;
  std::string xMotivo;
  // The event read from the event element.
  Inf InfEvento;
  // Its signature; URI is the event's Id without "#".
  foundation::TSignatureBlock signature;
  // One item per registration of the answer, in document order.
  Registros retEvento;
  // Set by the caller to the text it reads.
  std::string XML;

protected:
  // Reads Leitor().Arquivo. The event element: its identification into
  // InfEvento (the key into its member Chave), the rest by LerDetalhe(L,
  // InfEvento), and its signature. Then the answer retEnvEvento, or else the
  // family's: its head by LerCabecalho(L, root), each infEvento into a new
  // item of retEvento (the element into its XML, the rest by LerRegistro(L,
  // registration)). True when the event or an answer was read; false when
  // neither was, or when reading raised (what was read stays).
  template <class Detalhe, class Cabecalho, class Registro>
  bool LerEventos(const TLeiauteEvento& Lt, std::string Inf::*Chave, Detalhe LerDetalhe,
                  Cabecalho LerCabecalho, Registro LerRegistro) {
    return mensagem::LerSemExcecao([&] {
      auto& L = leitor_;
      bool resultado = false;
      if (!L.ExtrairGrupo(1, Lt.Nomes.Evento).empty()) {
        LerEvento(Lt, Chave, LerDetalhe);
        resultado = true;
      }
      std::string raiz = "retEnvEvento";
      if (L.ExtrairGrupo(1, raiz).empty()) {
        raiz = Lt.Nomes.Retorno;
        if (L.ExtrairGrupo(1, raiz).empty()) return resultado;
      }
      LerCabecalho(L, raiz);
      retEvento.Clear();
      for (int i = 1;; ++i) {
        std::string registro = L.ExtrairGrupo(2, "infEvento", {}, i);
        if (registro.empty()) break;
        auto& r = retEvento.Add().RetInfEvento;
        r.XML = std::move(registro);
        LerRegistro(L, r);
      }
      if (Lt.RegistroVazio && retEvento.Count() == 0) retEvento.Add();
      return true;
    });
  }

  foundation::TLeitor leitor_;

private:
  template <class Detalhe>
  void LerEvento(const TLeiauteEvento& Lt, std::string Inf::*Chave, Detalhe& LerDetalhe) {
    using namespace foundation::leitura;
    auto& L = leitor_;
    if (!L.ExtrairGrupo(2, "infEvento").empty()) {
      auto& e = InfEvento;
      e.Id = L.LerAtributo("Id=", "infEvento").AsString();
      e.SetcOrgao(Inteiro(L, "cOrgao"));
      e.tpAmb = mensagem::Ambiente(L);
      // The author's CNPJ or CPF, which stand before the key (a recipient's or a driver's follow it).
      e.CNPJ = L.LerCampoCNPJCPF(Lt.TagChave);
      e.*Chave = Texto(L, Lt.TagChave);
      e.dhEvento = DataHora(L, "dhEvento");
      e.tpEvento = Codigo(L, "tpEvento", foundation::StrToTpEvento);
      e.nSeqEvento = Inteiro(L, "nSeqEvento");
      LerDetalhe(L, e);
    }
    if (!L.ExtrairGrupo(2, "Signature").empty()) LerAssinatura(L, signature);
  }
};

}  // namespace dfe
