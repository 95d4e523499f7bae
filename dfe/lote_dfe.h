#pragma once
// The lot message that both document families send for authorisation: the
// signed documents cut to their elements, the envelope with the lot number,
// and the size the authority accepts.
#include <cstddef>
#include <string>
#include <string_view>

#include "rtl/datetime.h"

namespace dfe {

// The element Tag of a signed text: from its first "<Tag" up to and with
// the "</Tag>" that follows (to the end, then closed, when there is none);
// empty when the text holds no such element. The XML declaration and any
// envelope around the element are left out.
std::string ElementoDoDocumento(const std::string& Assinado, std::string_view Tag);

// The documents of a lot, each cut to its element Tag, in list order.
template <class Lista>
std::string DocumentosDoLote(Lista& lista, std::string_view Tag) {
  std::string r;
  for (int i = 0; i < lista.Count(); ++i) r += ElementoDoDocumento(lista[i].XMLAssinado(), Tag);
  return r;
}

// <Raiz xmlns="Namespace" versao="Versao"><idLote>IdLote</idLote>Conteudo</Raiz>,
// IdLote as the caller wrote it for the XML.
std::string MensagemDoLote(std::string_view Raiz, std::string_view Namespace, std::string_view Versao,
                           std::string_view IdLote, std::string_view Conteudo);

// Empty when a lot message of Tamanho characters fits in Limite; otherwise
// "Tamanho do XML de Dados superior a <Limite/1024> Kbytes. Tamanho atual:
// <Tamanho/1024> Kbytes".
std::string ExcessoDoLote(std::size_t Tamanho, std::size_t Limite);

// A lot-reception client over its family's lot base: when the lot was
// received and the average processing time its answer gives, and the
// suffixes of the saved request and answer.
template <class Base>
class TRecepcaoLoteDFe : public Base {
public:
  using Base::Base;

  void Clear() override {
    Base::Clear();
    this->SufixoEnvio = "env-lot";
    this->SufixoResposta = "rec";
    dhRecbto = 0;
    tMed = 0;
  }

  rtl::TDateTime dhRecbto = 0;
  int tMed = 0;

protected:
  // The answer r of a received lot into the client (Msg := xMotivo); gives
  // the receipt number.
  template <class R>
  std::string CopiarRecebimento(const R& r) {
    this->CopiarRetorno(r);
    dhRecbto = r.infRec.dhRecbto;
    tMed = r.infRec.tMed;
    return r.infRec.nRec;
  }
};

}  // namespace dfe
