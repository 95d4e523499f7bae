#pragma once
// The client data set of the web-server road: parameters written into the
// statement as SQL literals, the statement posted to the host's web server,
// the data packet of the answer loaded as its rows.
#include <cstdint>
#include <string>
#include <string_view>

#include "hostdb/http_cliente.h"
#include "hostdb/params.h"
#include "rtl/data_set.h"

namespace hostdb {

// A statement the web server refused (its error page) or an answer that is
// not a data packet.
class EZendroWebServerError : public rtl::Exception {
public:
  using rtl::Exception::Exception;
  const char* ClassName() const noexcept override { return "EZendroWebServerError"; }
};

class TZendroAppDataSet : public rtl::TClientDataSet {
public:
  TZendroAppDataSet();
  ~TZendroAppDataSet();

  std::string URL;
  std::string WebServer = "izendrowebserver.dll";
  std::string AltWebServer = "zendrowebserver.exe";
  std::string DataBaseName;
  std::string User;
  std::string Password;
  bool Compressed = false;
  std::string ProxyHost;
  int32_t ProxyPort = 0;
  std::string ProxyUser;
  std::string ProxyPass;
  bool UseProxy = false;
  int32_t Timeout = 120;  // seconds a whole request may take

  TParams& Params() { return params_; }
  const TParams& Params() const { return params_; }
  THttpCliente& Http() { return http_; }

  // Runs one statement at the web server. A select leaves its rows loaded.
  // Raises EHttpError when the post fails, EZendroWebServerError when the
  // server answers with its error page or a select answer is no data packet.
  void ExecutarRemoto(const std::string& statement, bool showWait);
  std::string SubstituirParametros(const std::string& statement) const;
  void ConfigurarProxy();
  static std::string ExtrairMensagemErro(const std::string& page);

  // The largest data packet a compressed answer may inflate to.
  static constexpr size_t kTamanhoMaximoPacote = 256u << 20;

private:
  TParams params_;
  THttpCliente http_;
};

// Delimiters of the whole-word routines: TAB, LF, CR, blank, ! ( ) , . ?
bool EhDelimitadorPalavra(char c);

enum TOpcoesPalavra : unsigned { opSubstituirTodas = 1, opIgnorarCaixa = 2 };

// The first whole-word occurrence of `word`; start and end are 1-based
// character positions, end inclusive.
bool LocalizarPalavra(std::string_view text, std::string_view word, unsigned options, int& start, int& end);
std::string SubstituirPalavra(std::string_view text, std::string_view word, std::string_view replacement,
                              unsigned options);

// Inflates a zlib stream (header, deflate data, Adler-32). Raises
// EZendroWebServerError for corrupt data or more than `limit` bytes.
std::string DescompactarStream(std::string_view source, size_t limit = TZendroAppDataSet::kTamanhoMaximoPacote);

// "0.0000" with "." whatever the locale.
std::string FloatParaSQL(double value);

}  // namespace hostdb
