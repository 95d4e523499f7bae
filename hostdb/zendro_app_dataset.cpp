/*
 * Turns a statement with named parameters into plain SQL text, posts it to a web server and loads
 * the answer to a select as rows. ExecutarRemoto drives the path: proxy and timeout first, then
 * SubstituirParametros, Close, the post, and SetXMLData, with DescompactarStream in between when
 * compression is on. An HTML page in place of data is decoded by PageText, cut down by
 * ExtrairMensagemErro and raised as EZendroWebServerError. FindWord is the matcher behind both the
 * public word routines and the parameter substitution. The parameters and the HTTP client are
 * members, so their settings last from one call to the next.
 */
#include "hostdb/zendro_app_dataset.h"

#include <zlib.h>

#include <optional>

#include "hostdb/janela_espera.h"
#include "rtl/datetime.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace hostdb {

// Characters such as = ; : and quotes are not delimiters, so a word touching one of them does not
// match there. The bytes of a multi-byte UTF-8 character never equal these ASCII codes, which lets
// the callers test single bytes.
bool EhDelimitadorPalavra(char c) {
  switch (c) {
    case 9: case 10: case 13: case ' ': case '!': case '(': case ')': case ',': case '.': case '?':
      return true;
    default:
      return false;
  }
}

namespace {

// Byte positions (0-based start, exclusive end) of the first whole-word occurrence.
bool FindWord(std::string_view text, std::string_view word, unsigned options, size_t& start, size_t& end) {
  // An empty word would match everywhere with zero length, and ReplaceWord would then never
  // advance.
  if (word.empty()) return false;
  std::string lowerText, lowerWord;
  if (options & opIgnorarCaixa) {
    lowerText = rtl::AnsiLowerCase(text);
    lowerWord = rtl::AnsiLowerCase(word);
    // The positions found must fit the caller's original text, so the lowered copies are used only
    // when both kept their byte length. Otherwise the search stays case-sensitive.
    if (lowerText.size() == text.size() && lowerWord.size() == word.size()) {
      text = lowerText;
      word = lowerWord;
    }
  }
  size_t from = 0;
  while (from <= text.size()) {
    size_t at = text.find(word, from);
    if (at == std::string_view::npos) return false;
    size_t after = at + word.size();
    bool before = at == 0 || EhDelimitadorPalavra(text[at - 1]);
    bool behind = after == text.size() || EhDelimitadorPalavra(text[after]);
    if (before && behind) {
      start = at;
      end = after;
      return true;
    }
    // A rejected hit moves the search on by one byte. Looking for ":ID" in ":ID2 :ID", the hit at
    // 0 fails because "2" follows it, and the next one gives start 5 and end 8.
    from = at + 1;
  }
  return false;
}

std::string ReplaceWord(std::string_view text, std::string_view word, std::string_view replacement,
                        unsigned options) {
  std::string out;
  for (;;) {
    size_t start, end;
    if (!FindWord(text, word, options, start, end)) {
      out.append(text);
      return out;
    }
    out.append(text.substr(0, start));
    out.append(replacement);
    // The search goes on behind the replaced word, so replacement text is never searched again,
    // even when it contains the word itself.
    text = text.substr(end);
    if (!(options & opSubstituirTodas)) {
      out.append(text);
      return out;
    }
  }
}

std::string Quoted(std::string_view s) { return rtl::QuotedStr(s, '\''); }

std::string Literal(const TParam& p) {
  const rtl::Variant& v = p.Value();
  // A Null value is written as NULL: an empty text would change the statement.
  if (v.IsNull()) return "NULL";
  switch (p.DataType) {
    case rtl::ftString: case rtl::ftFixedChar: case rtl::ftWideString: case rtl::ftMemo: case rtl::ftFmtMemo:
    case rtl::ftBlob: case rtl::ftVariant:
      return Quoted(v.AsString());
    case rtl::ftSmallint: case rtl::ftInteger: case rtl::ftWord: case rtl::ftLargeint: case rtl::ftBytes:
    case rtl::ftVarBytes:
      return rtl::IntToStr(v.AsInt64());
    case rtl::ftCurrency:
      // A Currency value is written straight from its own type with four decimals, without a
      // detour through double.
      if (v.kind() == rtl::Variant::Kind::Currency) return v.AsCurrency().ToString(4, '.');
      return FloatParaSQL(v.AsFloat());
    case rtl::ftFloat:
      return FloatParaSQL(v.AsFloat());
    case rtl::ftDate: case rtl::ftDateTime: case rtl::ftTimeStamp:
      return Quoted(rtl::FormatDateTime("mm'/'dd'/'yyyy", v.AsDateTime()));
    case rtl::ftTime:
      return Quoted(rtl::FormatDateTime("hh:nn:ss", v.AsDateTime()));
    default:
      return Quoted(v.AsString());
  }
}

// The web server's pages are Windows-1252 unless they are valid UTF-8.
std::string PageText(const std::string& page) {
  return rtl::IsValidUtf8(page) ? page : rtl::Win1252ToUtf8(page);
}

// Needs a blank right after the keyword. ExecutarRemoto passes text whose line breaks are already
// blanks, so a select followed by a new line is recognised too.
bool IsSelect(const std::string& q) { return rtl::StartsStr("select ", rtl::LowerCase(rtl::Trim(q))); }

}  // namespace

bool LocalizarPalavra(std::string_view text, std::string_view word, unsigned options, int& start, int& end) {
  size_t s, e;
  if (!FindWord(text, word, options, s, e)) return false;
  // Turns byte offsets into 1-based character positions. For "de" in "ação de" the byte start is
  // 7, but five characters precede it, so start is 6 and end is 7. When nothing is found, both
  // outputs stay untouched.
  start = rtl::Utf8Length(text.substr(0, s)) + 1;
  end = start + rtl::Utf8Length(text.substr(s, e - s)) - 1;
  return true;
}

std::string SubstituirPalavra(std::string_view text, std::string_view word, std::string_view replacement,
                              unsigned options) {
  return ReplaceWord(text, word, replacement, options);
}

std::string FloatParaSQL(double value) {
  // Gives four decimals and a point, for example 1234.5 as 1234.5000.
  return rtl::StringReplace(rtl::FormatFloat("0.0000", value, '.', ','), ",", ".");
}

std::string DescompactarStream(std::string_view source, size_t limit) {
  std::string out;
  if (source.empty()) return out;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw EZendroWebServerError("Não foi possível descompactar a resposta do servidor");
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(source.data()));
  z.avail_in = static_cast<uInt>(source.size());
  char buffer[65536];
  int rc;
  do {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    rc = inflate(&z, Z_NO_FLUSH);
    // Z_BUF_ERROR and Z_NEED_DICT end here as well as corrupt data. zlib may leave msg null, hence
    // the fallback text. Each throw in this loop is preceded by inflateEnd, because nothing else
    // frees the zlib state.
    if (rc != Z_OK && rc != Z_STREAM_END) {
      std::string why = z.msg ? z.msg : "dados incompletos";
      inflateEnd(&z);
      throw EZendroWebServerError("Resposta compactada do servidor inválida: " + why);
    }
    out.append(buffer, sizeof buffer - z.avail_out);
    // Checked after every block, so the output can pass the limit by at most one 65536-byte buffer
    // before the call gives up.
    if (out.size() > limit) {
      inflateEnd(&z);
      throw EZendroWebServerError("Resposta do servidor grande demais ao descompactar");
    }
    // Input used up with room left in the buffer means the stream was cut short. A full buffer
    // proves nothing, since zlib may still hold output, so the loop then runs again.
    if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) {
      inflateEnd(&z);
      throw EZendroWebServerError("Resposta compactada do servidor inválida: dados incompletos");
    }
  } while (rc != Z_STREAM_END);
  inflateEnd(&z);
  return out;
}

// ---------------------------------------------------------------------------

TZendroAppDataSet::TZendroAppDataSet() = default;
TZendroAppDataSet::~TZendroAppDataSet() = default;

std::string TZendroAppDataSet::SubstituirParametros(const std::string& statement) const {
  std::string text = rtl::StringReplace(statement, "\r", " ");
  text = rtl::StringReplace(text, "\n", " ");
  // "=" is not a delimiter, so in "id=:ID" the parameter would not count as a whole word. The
  // added blank makes it match.
  text = rtl::StringReplace(text, "=:", "= :");
  // This character frames the markers below; one already in the statement would be taken for a
  // marker in the final pass.
  if (text.find('\x01') != std::string::npos) throw rtl::EConvertError("Comando com caractere de controle inválido");
  // Literals wait behind markers so that later parameters never search them;
  // a marker, like a literal, neither starts nor ends with a delimiter.
  std::vector<std::string> literals;
  for (int i = 0; i < params_.Count(); ++i) {
    const TParam& p = params_[i];
    std::string marker = "\x01" + rtl::IntToStr(static_cast<int64_t>(literals.size())) + "\x01";
    std::string replaced = ReplaceWord(text, ":" + p.Name, marker, opSubstituirTodas | opIgnorarCaixa);
    // A literal is built only for a parameter that occurs in the text, so unused values are never
    // converted. If two parameters share a name, the first replaces every occurrence and the
    // second finds none.
    if (replaced != text) {
      literals.push_back(Literal(p));
      text = std::move(replaced);
    }
  }
  // Puts the literals in place of the markers in one pass. With A = 'x :B' and B = 2, "f(:A, :B)"
  // becomes "f('x :B', 2)": the ":B" inside the first literal survives.
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\x01') {
      out += text[i];
      continue;
    }
    size_t close = text.find('\x01', i + 1);
    out += literals[static_cast<size_t>(rtl::StrToInt(text.substr(i + 1, close - i - 1)))];
    i = close;
  }
  return out;
}

void TZendroAppDataSet::ConfigurarProxy() {
  // Cleared first, so that a proxy set by an earlier call does not outlive UseProxy being turned
  // off.
  http_.LimparProxy();
  if (!UseProxy) return;
  TProxyHttp proxy;
  proxy.Host = ProxyHost;
  proxy.Port = ProxyPort;
  if (!ProxyUser.empty()) {
    proxy.User = ProxyUser;
    proxy.Password = ProxyPass;
  }
  http_.SetProxy(proxy);
}

std::string TZendroAppDataSet::ExtrairMensagemErro(const std::string& page) {
  static const std::string start = "<p align=center><strong><font face=Arial color=#990000 size=6>";
  static const std::string end = "</font></strong></p>";
  size_t at = page.find(start);
  // Each ">" becomes a blank, which keeps the words of neighbouring elements apart. The cut at 500
  // counts characters, so the page must already be UTF-8, as PageText delivers it.
  if (at == std::string::npos) {
    // No marker: the page's text without its tags, shortened.
    std::string text;
    bool inTag = false;
    for (char c : page) {
      if (c == '<') inTag = true;
      else if (c == '>') { inTag = false; text += ' '; }
      else if (!inTag) text += c;
    }
    text = rtl::Trim(text);
    return rtl::Utf8Copy(text, 1, 500);
  }
  // The text now begins with the marker, so both cuts are measured from its length. Without the
  // closing tags, everything up to the end of the page is the message.
  std::string rest = rtl::Trim(std::string_view(page).substr(at));
  size_t close = rest.find(end);
  if (close == std::string::npos) return rest.substr(start.size());
  return rest.substr(start.size(), close - start.size());
}

void TZendroAppDataSet::ExecutarRemoto(const std::string& statement, bool showWait) {
  std::optional<TJanelaEspera> espera;
  // The wait window lives in the optional until the function is left, by return or by exception.
  if (showWait) espera.emplace();
  ConfigurarProxy();
  http_.Timeout = Timeout * 1000;
  // Substitution comes before Close, so a parameter that cannot be converted raises while the old
  // rows are still loaded. From Close on, a failure leaves the data set without them.
  std::string q = SubstituirParametros(statement);
  Close();
  std::vector<std::string> form{"db=" + DataBaseName, "u=" + User, "p=" + Password, "q=" + q};
  std::string url = URL + "/" + WebServer + "/sql";
  bool select = IsSelect(q);
  // The form is captured by reference, so the "z" field each branch inserts afterwards is part of
  // the post.
  auto post = [&]() {
    try {
      return http_.PostarFormulario(url, form);
    } catch (const EHttpError& e) {
      // An HTTP failure may carry the server's own error page; its message then replaces the HTTP
      // error. Any other failure passes on unchanged.
      if (e.Body().find("<TITLE>Zendro.Net</TITLE>") != std::string::npos)
        throw EZendroWebServerError(ExtrairMensagemErro(PageText(e.Body())));
      throw;
    }
  };
  if (Compressed && select) {
    form.insert(form.begin(), "z=true");
    std::string answer = post();
    http_.ReadTimeout = 600000;
    SetXMLData(DescompactarStream(answer));
    return;
  }
  form.insert(form.begin(), "z=false");
  std::string answer = post();
  // The error page can also arrive with a successful HTTP status, so it is looked for before a
  // statement other than a select counts as done.
  if (answer.find("<TITLE>Zendro.Net</TITLE>") != std::string::npos)
    throw EZendroWebServerError(ExtrairMensagemErro(PageText(answer)));
  if (!select) return;
  try {
    SetXMLData(answer);
  } catch (const std::exception& e) {
    // A failed load may leave the data set half open. The new error joins the parser's message
    // with the readable text of the answer.
    Close();
    throw EZendroWebServerError(std::string(e.what()) + "\n\n" + ExtrairMensagemErro(PageText(answer)));
  }
}

}  // namespace hostdb
