/*
 * Turns "name=value" lines into a form body and sends it as one blocking HTTP POST through
 * libcurl, handing back the answer's bytes. The body and the answer are local strings that libcurl
 * reads and fills through pointers, so both must outlive the transfer. Each post gets a fresh curl
 * handle, so only the proxy and time-out settings carry over between calls. Transport failures and
 * statuses from 400 up leave as EHttpError.
 */
#include "hostdb/http_cliente.h"

#include <curl/curl.h>

#include <memory>

#include "rtl/numbers.h"
#include "rtl/text.h"

namespace hostdb {

std::string CodificarFormulario(const std::vector<std::string>& linhas) {
  static const char hex[] = "0123456789ABCDEF";
  std::string body;
  for (const std::string& linha : linhas) {
    size_t eq = linha.find('=');
    // A line without "=" goes out as it stands, neither converted nor escaped.
    if (eq == std::string::npos) {
      body += linha;
    } else {
      body.append(linha, 0, eq + 1);
      // Conversion comes before escaping, so "nome=é b" gives "nome=%E9+b&" and not the UTF-8 pair
      // "%C3%A9". Only the first "=" splits the line; a later one becomes "%3D".
      for (unsigned char c : rtl::Utf8ToWin1252(std::string_view(linha).substr(eq + 1))) {
        if (c == ' ') {
          body += '+';
        } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
          body += static_cast<char>(c);
        } else {
          body += '%';
          body += hex[c >> 4];
          body += hex[c & 15];
        }
      }
    }
    body += '&';
  }
  return body;
}

namespace {

struct CurlGlobal {
  CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

// libcurl may deliver one answer in several pieces, none null-terminated. Returning a count other
// than the one received makes it abort the transfer.
size_t Collect(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

}  // namespace

std::string THttpCliente::PostarFormulario(const std::string& url, const std::vector<std::string>& linhas) {
  static CurlGlobal global;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) throw EHttpError("Não foi possível iniciar o cliente HTTP");
  std::string body = CodificarFormulario(linhas);
  std::string answer;
  char error[CURL_ERROR_SIZE] = {};
  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_POST, 1L);
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
  // libcurl keeps the body pointer without copying; the explicit size spares it from measuring
  // with strlen.
  curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
      curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded"), &curl_slist_free_all);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &answer);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  // libcurl takes 0 as no limit, so zero or a negative value falls back to 120 seconds.
  const long total = Timeout > 0 ? Timeout : 120000;
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, total);
  // The connection limit stays within the total: with Timeout 5000 and ConnectTimeout 10000, both
  // become 5000.
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, ConnectTimeout > 0 && ConnectTimeout < total ? ConnectTimeout : total);
  if (ReadTimeout > 0) {
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // libcurl counts this in whole seconds, so it rounds up: 1500 ms gives 2, and 200 ms gives 1
    // instead of 0, which would switch the check off.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>((ReadTimeout + 999) / 1000));
  }
  if (!proxy_.Host.empty()) {
    curl_easy_setopt(h, CURLOPT_PROXY, proxy_.Host.c_str());
    curl_easy_setopt(h, CURLOPT_PROXYPORT, static_cast<long>(proxy_.Port));
    curl_easy_setopt(h, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
    if (!proxy_.User.empty()) {
      curl_easy_setopt(h, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
      curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, proxy_.User.c_str());
      curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, proxy_.Password.c_str());
    }
  } else {
    curl_easy_setopt(h, CURLOPT_PROXY, "");  // no proxy from the environment either
  }
  CURLcode rc = curl_easy_perform(h);
  if (rc != CURLE_OK) {
    // The buffer stays empty when libcurl has no detail to add; the generic text for the code then
    // stands in.
    std::string text = error[0] ? error : curl_easy_strerror(rc);
    if (rc == CURLE_OPERATION_TIMEDOUT)
      throw EHttpError("O servidor web não respondeu no tempo limite (" + rtl::IntToStr(static_cast<int64_t>((total + 999) / 1000)) +
                       " s): " + text);
    throw EHttpError("Falha na comunicação com o servidor web: " + text);
  }
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  // To libcurl an HTTP error status is still a completed transfer, so it is tested here and the
  // answer travels in the exception.
  if (status >= 400) {
    throw EHttpError("O servidor web respondeu HTTP " + rtl::IntToStr(status), static_cast<int>(status),
                     answer);
  }
  return answer;
}

}  // namespace hostdb
