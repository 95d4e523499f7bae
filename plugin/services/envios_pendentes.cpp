/*
 * Settles sends that were left without a definite answer, by passing their kept records to
 * dfe::Reconciliar and telling the user the outcome. ResolverPendentes does it for an issuer
 * before a new send; ReconciliarDuplicidade does it for a single key after a duplicate refusal,
 * with ChaveDuplicada to find which key that is. Both wrap the caller's operations in Guardando,
 * so the answer behind an adoption is at hand for the message. An undefined outcome ends in an
 * error box and a result that tells the caller to stop.
 */
#include "plugin/services/envios_pendentes.h"

#include <optional>

#include "plugin/shell/prompter.h"
#include "rtl/files.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace plugin {

// Only builds the path: "/saida" with kPendenteNFe gives "/saida/Pendentes/NFe/". Records are
// looked for by this path, so another layout would leave the existing ones unfound.
std::string PastaPendentes(const std::string& pastaSaida, const TTipoPendente& tipo) {
  const std::string base = rtl::Trim(pastaSaida).empty() ? rtl::HostFolder() : pastaSaida;
  return rtl::IncludeTrailingPathDelimiter(base) + "Pendentes/" + tipo.pasta + "/";
}

namespace {

std::string Identificacao(const TTipoPendente& tipo, const dfe::TEnvioPendente& envio) {
  return std::string("A ") + tipo.documento + " nº " + rtl::IntToStr(envio.numero) + " (chave " + envio.chave + ")";
}

}  // namespace

// Shows cStatDocumento, the status of the document's own protocol, not cStat, which is that of the
// answer that carried it.
std::string MensagemAdotado(const TTipoPendente& tipo, const dfe::TEnvioPendente& envio,
                            const dfe::TSituacaoAutoridade& s) {
  return Identificacao(tipo, envio) + " já tinha sido processada pela SEFAZ: " + rtl::IntToStr(s.cStatDocumento) +
         " - " + s.xMotivo + ", protocolo " + s.nProt +
         ". O arquivo, o registro e a numeração foram recuperados; nenhuma outra foi emitida em seu lugar.";
}

std::string MensagemIndefinido(const TTipoPendente& tipo, const dfe::TEnvioPendente& envio,
                               const std::string& motivo) {
  return Identificacao(tipo, envio) +
         " foi enviada sem resposta definitiva e sua situação não pôde ser confirmada com a SEFAZ: " + motivo +
         ". Nada mais será enviado até que ela seja confirmada; tente novamente.";
}

namespace {

// The operations with the adopted protocol's answer kept for the message.
dfe::TOperacoesReconciliacao Guardando(const dfe::TOperacoesReconciliacao& op, dfe::TSituacaoAutoridade& adotada) {
  // Only Adotar is replaced in the copy. It captures both arguments by reference, so the result
  // must not outlive them; the callers use it within a single Reconciliar call. `adotada` is
  // filled after op.Adotar returns, so it stays empty if that throws.
  dfe::TOperacoesReconciliacao r = op;
  r.Adotar = [&op, &adotada](const dfe::TEnvioPendente& e, const std::string& assinado,
                             const dfe::TSituacaoAutoridade& s) {
    op.Adotar(e, assinado, s);
    adotada = s;
  };
  return r;
}

}  // namespace

bool ResolverPendentes(dfe::TEnviosPendentes& pendentes, const std::string& emitente,
                       const std::string& referencia, const dfe::TOperacoesReconciliacao& op,
                       const TTipoPendente& tipo, bool& adotouReferencia) {
  adotouReferencia = false;
  // Adoptions made before a stop stand. With three records, the first adopted and the second
  // undefined, the user sees both messages, the third is not looked at and the result is false,
  // though adotouReferencia may already be true.
  for (const dfe::TEnvioPendente& envio : pendentes.Listar(emitente)) {
    dfe::TSituacaoAutoridade adotada;
    std::string motivo;
    switch (dfe::Reconciliar(pendentes, envio, Guardando(op, adotada), motivo)) {
      case dfe::TDesfechoReconciliacao::Adotado:
        if (envio.referencia == referencia) adotouReferencia = true;
        MostrarInformacao(MensagemAdotado(tipo, envio, adotada));
        break;
      case dfe::TDesfechoReconciliacao::Indefinido:
        MostrarErro(MensagemIndefinido(tipo, envio, motivo));
        return false;
      // Neither outcome blocks a new send or needs a message, so the loop goes on.
      case dfe::TDesfechoReconciliacao::Livre:
      case dfe::TDesfechoReconciliacao::Alheio:
        break;
    }
  }
  return true;
}

// Takes the first text that names a key other than `chave`. For texts naming none, `chave` itself
// and then another key, the result is that other key.
std::string ChaveDuplicada(int cStat, const std::string& chave, const std::vector<std::string>& textos) {
  if (cStat != 539) return chave;
  for (const std::string& t : textos) {
    const std::string outra = dfe::ChaveDaDuplicidade(t);
    if (!outra.empty() && outra != chave) return outra;
  }
  return chave;
}

TDesfechoDuplicidade ReconciliarDuplicidade(dfe::TEnviosPendentes& pendentes, const std::string& chave,
                                            const std::string& referencia, const dfe::TOperacoesReconciliacao& op,
                                            const TTipoPendente& tipo) {
  const std::optional<dfe::TEnvioPendente> envio = pendentes.Buscar(chave);
  if (!envio) return TDesfechoDuplicidade::NumeroUsado;
  dfe::TSituacaoAutoridade adotada;
  std::string motivo;
  switch (dfe::Reconciliar(pendentes, *envio, Guardando(op, adotada), motivo)) {
    case dfe::TDesfechoReconciliacao::Adotado:
      MostrarInformacao(MensagemAdotado(tipo, *envio, adotada));
      // An adopted document of another reference still uses up the number, so the caller's own
      // document remains unissued.
      return envio->referencia == referencia ? TDesfechoDuplicidade::Adotado : TDesfechoDuplicidade::NumeroUsado;
    case dfe::TDesfechoReconciliacao::Alheio:
      return TDesfechoDuplicidade::NumeroUsado;
    case dfe::TDesfechoReconciliacao::Livre:
      // Livre contradicts the refusal that led here, so it is handled as no definite answer, with
      // a reason written here. `envio` is a copy of the record, so its signed texts are still at
      // hand to be registered again.
      motivo = "a SEFAZ recusou a chave como duplicada, mas não a encontra na consulta";
      // The record stays until the authority's word on the key is definite.
      for (const std::string& a : envio->assinados)
        pendentes.Registrar(envio->chave, envio->numero, envio->emitente, envio->referencia, a);
      break;
    case dfe::TDesfechoReconciliacao::Indefinido:
      break;
  }
  // The prefix is added because a send has just failed; ResolverPendentes, which runs before one,
  // shows the same text without it.
  MostrarErro(tipo.erroEnvio + MensagemIndefinido(tipo, *envio, motivo));
  return TDesfechoDuplicidade::Parado;
}

}  // namespace plugin
