/*
 * Runs a Python script as a child process and exchanges data with it through standard output and a
 * temporary folder. The constructor returns only when the child has printed its port, so a client
 * can connect at once. A test then takes file paths from Mensagens() and hands one to LerEmail,
 * which runs a second script and parses its "name: value" lines. The folder is deleted with the
 * server object, so messages must be read while it lives.
 */
#pragma once
// A local SMTP server (aiosmtpd) for the e-mail tests, and the reading of the
// messages it received with Python's e-mail parser.
#include <QProcess>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "dfe/tests/test_certs.h"
#include "rtl/files.h"
#include "rtl/text.h"

namespace vst_test {

inline constexpr const char* kUsuarioSmtp = "faturamento@empresa.com.br";
inline constexpr const char* kSenhaSmtp = "S3nha-Correio";

class ServidorSmtpLocal {
public:
  // With `tls`, STARTTLS with the test server certificate, required before AUTH.
  explicit ServidorSmtpLocal(bool tls) : pasta_(rtl::MakeTempFolder("vst-smtp-")) {
    QStringList args{QStringLiteral(VST_TEST_DATA_DIR "/servidor_smtp.py"), QString::fromStdString(pasta_),
                     QString::fromLatin1(kUsuarioSmtp), QString::fromLatin1(kSenhaSmtp)};
    if (tls) {
      const TestCerts& c = TestCerts::Get();
      args << QString::fromStdString(c.Pem("servidor")) << QString::fromStdString(c.Key("servidor"));
    }
    p_.start(QStringLiteral("/usr/bin/python3"), args);
    if (!p_.waitForStarted(10000) || !p_.waitForReadyRead(20000))
      throw std::runtime_error("servidor_smtp.py: " + p_.readAllStandardError().toStdString());
    // The first output line is the port; text that is no number becomes 0 and is refused by the
    // next check.
    porta_ = p_.readLine().trimmed().toInt();
    if (porta_ <= 0) throw std::runtime_error("servidor_smtp.py: no port");
  }
  ~ServidorSmtpLocal() {
    // The child gets five seconds to end once its standard input closes, and is killed only after
    // that. The second wait lets it go before its folder is removed.
    p_.closeWriteChannel();
    if (!p_.waitForFinished(5000)) {
      p_.kill();
      p_.waitForFinished(2000);
    }
    // With an error_code remove_all reports failure without that exception, which would end the
    // program if it left a destructor.
    std::error_code ec;
    std::filesystem::remove_all(pasta_, ec);
  }
  int Porta() const { return porta_; }
  static std::string CA() { return TestCerts::Get().Pem("ca"); }

  std::vector<std::string> Mensagens() const {
    std::vector<std::string> r;
    for (const auto& e : std::filesystem::directory_iterator(pasta_))
      if (e.path().extension() == ".eml") r.push_back(e.path().string());
    // The directory iterator has no defined order, so the paths are sorted to give repeatable
    // results.
    std::sort(r.begin(), r.end());
    return r;
  }
  std::string LogAutenticacao() const {
    return rtl::FileExists(pasta_ + "/auth.log") ? rtl::ReadFileBytes(pasta_ + "/auth.log") : std::string();
  }

private:
  std::string pasta_;
  QProcess p_;
  int porta_ = 0;
};

// A received message as Python's parser reads it; the attachments' bytes go to `pasta`.
struct EmailRecebido {
  std::map<std::string, std::string> cabecalhos;  // Subject, From, To, Cc, X-Priority, Corpo
  std::vector<std::string> anexos;
};

inline EmailRecebido LerEmail(const std::string& eml, const std::string& pasta) {
  QProcess p;
  p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(VST_TEST_DATA_DIR "/ler_email.py"),
                                               QString::fromStdString(eml), QString::fromStdString(pasta)});
  if (!p.waitForFinished(20000) || p.exitCode() != 0)
    throw std::runtime_error("ler_email.py: " + p.readAllStandardError().toStdString());
  EmailRecebido r;
  for (const std::string& linha : rtl::Split(p.readAllStandardOutput().toStdString(), '\n')) {
    // Splits at the first ": " only: "Subject: Re: x" gives the name "Subject" and the value "Re:
    // x".
    const size_t dp = linha.find(": ");
    if (dp == std::string::npos) continue;
    const std::string nome = linha.substr(0, dp), valor = linha.substr(dp + 2);
    // "Anexo" may come several times and each value is kept; another name that repeats keeps its
    // last value.
    if (nome == "Anexo")
      r.anexos.push_back(valor);
    else
      r.cabecalhos[nome] = valor;
  }
  return r;
}

}  // namespace vst_test
