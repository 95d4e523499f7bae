/*
 * Keeps a disk record of each send and settles its outcome with the authority. Registrar writes
 * the signed text and the record, GuardarRecibo adds the receipt, and Reconciliar queries the key,
 * then perhaps the receipt, and compares digests with the kept texts. Buscar is the reader of
 * records, from which updates, removal and listing start. Registrar has to run before the post, or
 * a lost answer leaves nothing to reconcile. A key that is not 44 digits gets no record.
 */
#include "dfe/envio_pendente.h"

#include <exception>
#include <sstream>

#include "rtl/exception.h"
#include "rtl/files.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace dfe {

namespace {

// A missing marker and empty content both give an empty string, so callers cannot tell them apart.
std::string Entre(const std::string& texto, const std::string& abre, const std::string& fecha) {
  const size_t i = texto.find(abre);
  if (i == std::string::npos) return {};
  const size_t de = i + abre.size();
  const size_t ate = texto.find(fecha, de);
  return ate == std::string::npos ? std::string() : texto.substr(de, ate - de);
}

bool ChaveValida(const std::string& chave) {
  return chave.size() == 44 && rtl::KeepDigits(chave) == chave;
}

}  // namespace

bool ArquivoProcessado(const std::string& caminho) {
  if (caminho.empty() || !rtl::FileExists(caminho)) return false;
  std::string texto;
  try {
    texto = rtl::ReadFileBytes(caminho);
  } catch (const std::exception&) {
    return true;  // unreadable: leave it as it is
  }
  // The nProt tag has to come after the prot one, so a number earlier in the file does not count.
  const size_t prot = texto.find("<prot");
  return prot != std::string::npos && texto.find("<nProt>", prot) != std::string::npos;
}

std::string DigestDoAssinado(const std::string& assinado) {
  std::string d = Entre(assinado, "<DigestValue>", "</DigestValue>");
  // Covers a namespace prefix, as in ds:DigestValue. The prefix is not known, so the value ends at
  // the next closing tag of whatever name.
  if (d.empty()) d = Entre(assinado, ":DigestValue>", "</");
  return rtl::Trim(d);
}

std::string ElementoBruto(const std::string& texto, const std::string& nome) {
  size_t i = texto.find("<" + nome);
  while (i != std::string::npos) {
    // The character after the name decides, so a search for evento passes over eventos. A
    // self-closing tag is passed over too, since a slash is not among the accepted characters.
    const char c = i + nome.size() + 1 < texto.size() ? texto[i + nome.size() + 1] : '\0';
    if (c == '>' || c == ' ' || c == '\t' || c == '\r' || c == '\n') break;
    i = texto.find("<" + nome, i + 1);
  }
  if (i == std::string::npos) return {};
  const std::string fecha = "</" + nome + ">";
  const size_t f = texto.find(fecha, i);
  return f == std::string::npos ? std::string() : texto.substr(i, f + fecha.size() - i);
}

std::string ChaveDaDuplicidade(const std::string& xMotivo) {
  for (const char* marca : {"[chNFe:", "[chMDFe:", "[chCTe:"}) {
    const std::string chave = rtl::KeepDigits(Entre(xMotivo, marca, "]"));
    if (ChaveValida(chave)) return chave;
  }
  return {};
}

// ---------------------------------------------------------------------------

TEnviosPendentes::TEnviosPendentes(std::string pasta) : FPasta(rtl::IncludeTrailingPathDelimiter(pasta)) {}

std::string TEnviosPendentes::Arquivo(const std::string& chave) const { return FPasta + chave + ".pendente"; }

void TEnviosPendentes::Gravar(const TEnvioPendente& p) const {
  // Holds the count of signed texts, not the texts: those sit in files numbered from 1, which
  // Buscar reads back by that count.
  std::string t = "chave=" + p.chave + "\nnumero=" + rtl::IntToStr(p.numero) + "\nemitente=" + p.emitente +
                  "\nreferencia=" + p.referencia + "\nrecibo=" + p.recibo +
                  "\nassinados=" + rtl::IntToStr(static_cast<int>(p.assinados.size())) + "\n";
  rtl::WriteFileBytes(Arquivo(p.chave), t);
}

void TEnviosPendentes::Registrar(const std::string& chave, int numero, const std::string& emitente,
                                 const std::string& referencia, const std::string& assinado) {
  if (!ChaveValida(chave)) return;
  if (!rtl::DirectoryExists(FPasta) && !rtl::ForceDirectories(FPasta))
    throw rtl::EInOutError("Não foi possível criar a pasta: " + FPasta);
  // An earlier record is extended, so its receipt and older signed texts survive a new signature
  // of the same key.
  TEnvioPendente p = Buscar(chave).value_or(TEnvioPendente{});
  p.chave = chave;
  p.numero = numero;
  p.emitente = emitente;
  p.referencia = referencia;
  for (const std::string& a : p.assinados)
    if (a == assinado) return;
  p.assinados.push_back(assinado);
  // The signed text first: a record never names a text that is not on disk.
  rtl::WriteFileBytes(FPasta + chave + "-" + rtl::IntToStr(static_cast<int>(p.assinados.size())) + "-assinado.xml",
                      assinado);
  Gravar(p);
}

void TEnviosPendentes::GuardarRecibo(const std::string& chave, const std::string& recibo) {
  std::optional<TEnvioPendente> p = Buscar(chave);
  if (!p || recibo.empty() || p->recibo == recibo) return;
  p->recibo = recibo;
  Gravar(*p);
}

void TEnviosPendentes::Remover(const std::string& chave) {
  // Read before deleting, because the record tells how many numbered files there are to delete.
  std::optional<TEnvioPendente> p = Buscar(chave);
  if (!p) return;
  // The record goes first: signed texts left behind are never read.
  rtl::DeleteFile(Arquivo(chave));
  for (size_t i = 1; i <= p->assinados.size(); ++i)
    rtl::DeleteFile(FPasta + chave + "-" + rtl::IntToStr(static_cast<int>(i)) + "-assinado.xml");
}

std::optional<TEnvioPendente> TEnviosPendentes::Buscar(const std::string& chave) const {
  if (!ChaveValida(chave) || !rtl::FileExists(Arquivo(chave))) return std::nullopt;
  TEnvioPendente p;
  int assinados = 0;
  std::istringstream linhas(rtl::ReadFileBytes(Arquivo(chave)));
  for (std::string l; std::getline(linhas, l);) {
    // Only the first equals sign separates, so a value may contain others.
    const size_t igual = l.find('=');
    if (igual == std::string::npos) continue;
    const std::string nome = l.substr(0, igual), valor = l.substr(igual + 1);
    if (nome == "chave") p.chave = valor;
    else if (nome == "numero") p.numero = rtl::StrToIntDef(valor, 0);
    else if (nome == "emitente") p.emitente = valor;
    else if (nome == "referencia") p.referencia = valor;
    else if (nome == "recibo") p.recibo = valor;
    else if (nome == "assinados") assinados = rtl::StrToIntDef(valor, 0);
  }
  // The key inside has to match the file name; a renamed record, or one cut before its key, counts
  // as absent.
  if (p.chave != chave) return std::nullopt;
  for (int i = 1; i <= assinados; ++i) {
    const std::string nome = FPasta + chave + "-" + rtl::IntToStr(i) + "-assinado.xml";
    if (rtl::FileExists(nome)) p.assinados.push_back(rtl::ReadFileBytes(nome));
  }
  return p;
}

std::vector<TEnvioPendente> TEnviosPendentes::Listar(const std::string& emitente) const {
  std::vector<TEnvioPendente> r;
  if (!rtl::DirectoryExists(FPasta)) return r;
  for (const std::string& nome : rtl::ListFiles(FPasta, "*.pendente")) {
    // Nine is the length of .pendente; what is left is the key, and Buscar rejects a name that is
    // not 44 digits.
    std::optional<TEnvioPendente> p = Buscar(nome.substr(0, nome.size() - 9));
    if (p && p->emitente == emitente) r.push_back(std::move(*p));
  }
  return r;
}

// ---------------------------------------------------------------------------

TDesfechoReconciliacao Reconciliar(TEnviosPendentes& pendentes, const TEnvioPendente& envio,
                                   const TOperacoesReconciliacao& op, std::string& motivo) {
  // A key may have been signed more than once, so the protocol's digest is compared with the kept
  // texts in turn. Adotar runs before Remover: if it throws, the record stays for another attempt.
  auto adotarSeNosso = [&](const TSituacaoAutoridade& s) {
    for (const std::string& assinado : envio.assinados)
      if (!s.digVal.empty() && DigestDoAssinado(assinado) == s.digVal) {
        op.Adotar(envio, assinado, s);
        pendentes.Remover(envio.chave);
        return TDesfechoReconciliacao::Adotado;
      }
    pendentes.Remover(envio.chave);
    return TDesfechoReconciliacao::Alheio;
  };
  TSituacaoAutoridade s;
  try {
    s = op.ConsultarChave(envio.chave);
  } catch (const std::exception& e) {
    motivo = e.what();
    return TDesfechoReconciliacao::Indefinido;
  }
  if (op.Processado(s.cStatDocumento)) return adotarSeNosso(s);
  // Any status but the unknown-key one, 217 by default, settles nothing here, so the record stays
  // and motivo tells why.
  if (s.cStat != op.cStatDesconhecida) {
    motivo = rtl::IntToStr(s.cStat) + " - " + s.xMotivo;
    return TDesfechoReconciliacao::Indefinido;
  }
  // The key may be unknown just because its lot is still being processed, so a kept receipt is
  // asked about before the number is freed.
  if (!envio.recibo.empty() && op.ConsultarRecibo) {
    TSituacaoAutoridade r;
    try {
      r = op.ConsultarRecibo(envio.recibo, envio.chave);
    } catch (const std::exception& e) {
      motivo = e.what();
      return TDesfechoReconciliacao::Indefinido;
    }
    if (r.cStat == op.cStatLoteEmProcessamento) {
      motivo = rtl::IntToStr(r.cStat) + " - " + r.xMotivo;
      return TDesfechoReconciliacao::Indefinido;
    }
    if (op.Processado(r.cStatDocumento)) return adotarSeNosso(r);
  }
  // Reached when the key is unknown and the receipt, if asked about, shows neither a lot in
  // processing nor a processed document.
  pendentes.Remover(envio.chave);
  return TDesfechoReconciliacao::Livre;
}

}  // namespace dfe
