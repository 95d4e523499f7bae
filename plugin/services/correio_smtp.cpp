/*
 * Builds a mail message as MIME text and hands it to an SMTP server through libcurl, with the
 * account read from the host's settings file. The caller fills the fields of TCorreioSmtp; Enviar
 * then checks them, turns them into one string in memory and lets libcurl pull that string through
 * a read callback. Header texts and file names are encoded as they are written, while addresses
 * are written as they stand and rely on the check made before. Conta must be filled before Enviar,
 * since no method here loads it into the object.
 */
#include "plugin/services/correio_smtp.h"

#include <curl/curl.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>

#include "dfe/secret_store.h"
#include "foundation/vst_dfe_exception.h"
#include "hostdb/zendro_consts.h"
#include "rtl/exception.h"
#include "rtl/files.h"
#include "rtl/ini.h"
#include "rtl/strings.h"
#include "rtl/text.h"

namespace plugin {

namespace {

// ProtegerSenhaEmail and LerContaEmail must pass the same context, or a stored password could not
// be read back.
constexpr const char* kContextoSenha = "Email.Senha";

bool SoAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// A header's text on one line (control characters become blanks, so a text
// taken from a document cannot add a header), as RFC 2047 encoded words of at
// most 45 bytes each when it is not plain ASCII or, for a display name, when it
// holds a character with a meaning in an address.
std::string CodificarCabecalho(std::string_view original, bool nome = false) {
  std::string texto(original);
  for (char& c : texto)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  bool simples = SoAscii(texto);
  if (nome && texto.find_first_of("()<>@,;:\\\".[]") != std::string::npos) simples = false;
  if (simples) return texto;
  std::string r;
  size_t i = 0;
  while (i < texto.size()) {
    // 45 bytes become 60 base64 characters, 72 with the markers, within the 75 that RFC 2047
    // allows a word. A cut inside a UTF-8 character moves back to its first byte: with a two-byte
    // "ç" at bytes 44 and 45, the word ends before byte 44.
    size_t fim = std::min(texto.size(), i + 45);
    while (fim < texto.size() && (static_cast<unsigned char>(texto[fim]) & 0xC0) == 0x80) --fim;
    // The line break and blank continue the header on a new line; readers drop them between two
    // encoded words.
    if (!r.empty()) r += "\r\n ";
    r += "=?UTF-8?B?" + rtl::EncodeBase64(texto.substr(i, fim - i)) + "?=";
    i = fim;
  }
  return r;
}

// MIME limits base64 lines to 76 characters. 100 bytes give 136 characters, so one line of 76 and
// one of 60; empty data gives no line at all.
std::string Base64EmLinhas(std::string_view dados) {
  const std::string b = rtl::EncodeBase64(dados);
  std::string r;
  for (size_t i = 0; i < b.size(); i += 76) r += b.substr(i, 76) + "\r\n";
  return r;
}

std::string TipoDoAnexo(const std::string& nome) {
  if (rtl::EndsText(".xml", nome)) return "application/xml";
  if (rtl::EndsText(".pdf", nome)) return "application/pdf";
  if (rtl::EndsText(".rar", nome)) return "application/vnd.rar";
  return "application/octet-stream";
}

// A name with a quote, a backslash, a control character or a non-ASCII byte goes in the filename*=
// form, percent-encoded, so it cannot end the quoted text or the header early: "nº 1.xml" becomes
// n%C2%BA%201.xml.
std::string ParametroNome(const std::string& nome) {
  bool simples = SoAscii(nome);
  for (char c : nome)
    if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) simples = false;
  if (simples) return "filename=\"" + nome + "\"";
  static const char* hex = "0123456789ABCDEF";
  std::string r = "filename*=UTF-8''";
  for (unsigned char c : nome) {
    if (std::isalnum(c) || c == '.' || c == '-' || c == '_')
      r += static_cast<char>(c);
    else {
      r += '%';
      r += hex[c >> 4];
      r += hex[c & 15];
    }
  }
  return r;
}

// Gives 24 hex digits from 12 random bytes, new on each call, for the MIME boundary and the
// Message-ID. When the generator fails it throws, so no message goes out with a poor identifier.
std::string Aleatorio() {
  unsigned char b[12];
  if (RAND_bytes(b, sizeof b) != 1) throw foundation::EVstDFeException("Falha ao gerar o identificador da mensagem");
  static const char* hex = "0123456789abcdef";
  std::string r;
  for (unsigned char c : b) {
    r += hex[c >> 4];
    r += hex[c & 15];
  }
  return r;
}

// RFC 5322 date, written without the process's locale.
std::string DataDaMensagem() {
  static const char* dias[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* meses[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t agora = std::time(nullptr);
  std::tm tm{};
  localtime_r(&agora, &tm);
  // Minutes east of UTC. The sign is printed apart, so hours and minutes come from the absolute
  // value: -10800 seconds give -180 and then "-0300".
  const long fuso = tm.tm_gmtoff / 60;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", dias[tm.tm_wday], tm.tm_mday,
                meses[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec, fuso < 0 ? '-' : '+',
                std::labs(fuso) / 60, std::labs(fuso) % 60);
  return buf;
}

bool ServidorValido(std::string_view s) {
  if (s.empty() || s.size() > 253) return false;
  for (unsigned char c : s)
    if (!std::isalnum(c) && c != '.' && c != '-') return false;
  return true;
}

// The reading position in a message. It only points to the text, which must outlive the transfer.
struct Leitura {
  const std::string* texto;
  size_t pos = 0;
};

// libcurl calls this until it returns 0, which marks the end of the message. With a 64-byte
// buffer, 150 bytes go as 64, 64 and 22, and the next call returns 0.
size_t LerParaCurl(char* buf, size_t tam, size_t n, void* dados) {
  auto* l = static_cast<Leitura*>(dados);
  const size_t k = std::min(tam * n, l->texto->size() - l->pos);
  std::memcpy(buf, l->texto->data() + l->pos, k);
  l->pos += k;
  return k;
}

}  // namespace

TContaEmail LerContaEmail() {
  rtl::TMemIniFile ini(hostdb::ArquivoConfiguracao(), rtl::TextEncoding::Win1252);
  TContaEmail c;
  c.servidor = rtl::Trim(ini.ReadString(kSecaoEmail, "Servidor", ""));
  c.porta = ini.ReadInteger(kSecaoEmail, "Porta", 587);
  c.usuario = rtl::Trim(ini.ReadString(kSecaoEmail, "Usuario", ""));
  // Not trimmed here, unlike the other texts, since a blank can belong to a password. A value that
  // is not in the protected form is used as it stands.
  const std::string senha = ini.ReadString(kSecaoEmail, "Senha", "");
  c.senha = dfe::EhSegredoCifrado(senha) ? dfe::DecifrarSegredo(senha, kContextoSenha) : senha;
  c.remetente = rtl::Trim(ini.ReadString(kSecaoEmail, "Remetente", ""));
  c.nomeRemetente = rtl::Trim(ini.ReadString(kSecaoEmail, "NomeRemetente", ""));
  c.certificadosCA = rtl::Trim(ini.ReadString(kSecaoEmail, "CertificadosCA", ""));
  c.copiaPara = rtl::Trim(ini.ReadString(kSecaoEmail, "CopiaPara", ""));
  return c;
}

std::string ProtegerSenhaEmail(std::string_view senha) { return dfe::CifrarSegredo(senha, kContextoSenha); }

// Accepts a narrower set than the mail standards: quoted local parts and non-ASCII letters are
// refused. Since blanks, angle brackets and line breaks fail too, an accepted address can be
// written between "<" and ">" in a header or an SMTP command.
bool EnderecoEmailValido(std::string_view e) {
  const size_t arroba = e.find('@');
  if (arroba == std::string_view::npos || arroba == 0 || e.rfind('@') != arroba || e.size() > 254) return false;
  const std::string_view local = e.substr(0, arroba), dominio = e.substr(arroba + 1);
  static const std::string_view especiais = "!#$%&'*+/=?^_`{|}~-.";
  if (local.size() > 64 || local.front() == '.' || local.back() == '.' ||
      local.find("..") != std::string_view::npos)
    return false;
  for (unsigned char c : local)
    if (!std::isalnum(c) && especiais.find(static_cast<char>(c)) == std::string_view::npos) return false;
  // Also refuses an empty domain, as in a text that ends with "@", and a bare host name.
  if (dominio.find('.') == std::string_view::npos) return false;
  for (const std::string& rotulo : rtl::Split(std::string(dominio), '.')) {
    if (rotulo.empty() || rotulo.size() > 63 || rotulo.front() == '-' || rotulo.back() == '-') return false;
    for (unsigned char c : rotulo)
      if (!std::isalnum(c) && c != '-') return false;
  }
  return true;
}

// Conta is left alone, so the same account serves the next message.
void TCorreioSmtp::LimparMensagem() {
  Para.clear();
  CC.clear();
  CCO.clear();
  ResponderPara.clear();
  Assunto.clear();
  Corpo.clear();
  Anexos.clear();
  Prioridade = 3;
}

void TCorreioSmtp::SetCorpoAlternativo(const std::string& TextoPuro) {
  // The message is sent as plain text only.
  Corpo = TextoPuro;
}

void TCorreioSmtp::AnexarStream(std::istream& Dados, const std::string& Nome) {
  // A stream already read to its end carries failure flags that would make seekg do nothing. After
  // the reset it is attached from its start, wherever the caller had left it.
  Dados.clear();
  Dados.seekg(0);
  Anexos.push_back({rtl::ExtractFileName(Nome), std::string(std::istreambuf_iterator<char>(Dados), {})});
}

// The contents are copied into memory now, so the file may change or go before Enviar. Anexos
// gains an entry only after the reading, so a file that cannot be opened adds nothing.
void TCorreioSmtp::AnexarArquivo(const std::string& Arquivo) {
  std::ifstream f(Arquivo, std::ios::binary);
  if (!f) throw rtl::EInOutError("Não foi possível anexar o arquivo: " + Arquivo);
  std::string dados((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (f.bad()) throw rtl::EInOutError("Não foi possível anexar o arquivo: " + Arquivo);
  Anexos.push_back({rtl::ExtractFileName(Arquivo), std::move(dados)});
}

// Runs before any connection is made and stops at the first problem. Only Para must have an
// address; the other lists may be empty, but what they hold is checked.
void TCorreioSmtp::Validar() const {
  if (!ServidorValido(Conta.servidor)) throw foundation::EVstDFeException("Servidor de e-mail não configurado ou inválido");
  if (Conta.porta <= 0 || Conta.porta > 65535) throw foundation::EVstDFeException("Porta do servidor de e-mail inválida");
  if (!EnderecoEmailValido(Conta.remetente)) throw foundation::EVstDFeException("Endereço do remetente inválido");
  if (Para.empty()) throw foundation::EVstDFeException("Nenhum destinatário informado");
  for (const auto* lista : {&Para, &CC, &CCO, &ResponderPara})
    for (const std::string& e : *lista)
      if (!EnderecoEmailValido(e)) throw foundation::EVstDFeException("Endereço de e-mail inválido: " + e);
}

// Does not call Validar, so a direct caller gets the fields as they are. CCO is left out of the
// headers on purpose: naming those addresses would show them to the other recipients.
std::string TCorreioSmtp::MontarMensagem() const {
  const std::string dominio = Conta.remetente.substr(Conta.remetente.find('@') + 1);
  // Every part below is base64, whose alphabet has no "_", so the boundary cannot occur inside
  // one.
  const std::string fronteira = "=_vestrel_" + Aleatorio();
  std::string m;
  m += "Date: " + DataDaMensagem() + "\r\n";
  m += "From: " + (Conta.nomeRemetente.empty() ? std::string() : CodificarCabecalho(Conta.nomeRemetente, true) + " ") + "<" +
       Conta.remetente + ">\r\n";
  auto lista = [&m](const char* cab, const std::vector<std::string>& l) {
    if (l.empty()) return;
    m += std::string(cab) + ": ";
    // Each address after the first goes on a continuation line, which keeps a long list from
    // making one overlong header line.
    for (size_t i = 0; i < l.size(); ++i) m += (i ? ",\r\n " : "") + std::string("<") + l[i] + ">";
    m += "\r\n";
  };
  lista("To", Para);
  lista("Cc", CC);
  lista("Reply-To", ResponderPara);
  m += "Subject: " + CodificarCabecalho(Assunto) + "\r\n";
  m += "Message-ID: <" + Aleatorio() + "@" + dominio + ">\r\n";
  static const char* prioridades[] = {"1 (Highest)", "2 (High)", "3 (Normal)", "4 (Low)", "5 (Lowest)"};
  // The clamp keeps the index inside the table: 0 is sent as "1 (Highest)" and 9 as "5 (Lowest)".
  m += "X-Priority: " + std::string(prioridades[std::clamp(Prioridade, 1, 5) - 1]) + "\r\n";
  m += "MIME-Version: 1.0\r\n";
  m += "Content-Type: multipart/mixed; boundary=\"" + fronteira + "\"\r\n\r\n";
  m += "--" + fronteira + "\r\n";
  m += "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
  // Base64 carries accents and long lines through servers that take only short 7-bit lines. The
  // bytes are not converted, so Corpo must already be UTF-8.
  m += Base64EmLinhas(Corpo);
  for (const TAnexoEmail& a : Anexos) {
    m += "--" + fronteira + "\r\n";
    m += "Content-Type: " + TipoDoAnexo(a.nome) + "\r\n";
    m += "Content-Transfer-Encoding: base64\r\n";
    m += "Content-Disposition: attachment; " + ParametroNome(a.nome) + "\r\n\r\n";
    m += Base64EmLinhas(a.dados);
  }
  // The two hyphens at the end close the last part.
  m += "--" + fronteira + "--\r\n";
  return m;
}

void TCorreioSmtp::Enviar() {
  Validar();
  const std::string mensagem = MontarMensagem();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> c(curl_easy_init(), curl_easy_cleanup);
  if (!c) throw foundation::EVstDFeException("Falha ao iniciar o envio de e-mail");
  curl_slist* destinos = nullptr;
  // These are the envelope's recipients, the ones the server delivers to; CCO reaches its readers
  // only through this list. libcurl does not copy the list, so guardaDestinos holds it until the
  // transfer is over.
  for (const auto* l : {&Para, &CC, &CCO})
    for (const std::string& e : *l) destinos = curl_slist_append(destinos, ("<" + e + ">").c_str());
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> guardaDestinos(destinos, curl_slist_free_all);
  const std::string url = "smtp://" + Conta.servidor + ":" + std::to_string(Conta.porta);
  const std::string de = "<" + Conta.remetente + ">";
  Leitura leitura{&mensagem};
  // Starts empty, so its first byte tells whether libcurl left a detailed message; otherwise the
  // general text of the code is used.
  char erro[CURL_ERROR_SIZE] = {};
  CURL* h = c.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp");
  curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
  curl_easy_setopt(h, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!Conta.certificadosCA.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, Conta.certificadosCA.c_str());
  curl_easy_setopt(h, CURLOPT_USERNAME, Conta.usuario.c_str());
  curl_easy_setopt(h, CURLOPT_PASSWORD, Conta.senha.c_str());
  curl_easy_setopt(h, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
  curl_easy_setopt(h, CURLOPT_MAIL_FROM, de.c_str());
  curl_easy_setopt(h, CURLOPT_MAIL_RCPT, destinos);
  curl_easy_setopt(h, CURLOPT_READFUNCTION, &LerParaCurl);
  curl_easy_setopt(h, CURLOPT_READDATA, &leitura);
  // Makes libcurl send the data it reads from LerParaCurl as the mail.
  curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 30L);
  // Covers the whole exchange, attachments included: 30 MB need about 100 KB per second to fit in
  // 300 seconds.
  curl_easy_setopt(h, CURLOPT_TIMEOUT, 300L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, erro);
  const CURLcode r = curl_easy_perform(h);
  if (r != CURLE_OK)
    throw foundation::EVstDFeException("Falha ao enviar o e-mail: " + std::string(erro[0] ? erro : curl_easy_strerror(r)));
}

}  // namespace plugin
