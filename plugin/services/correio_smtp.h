#pragma once
// TCorreioSmtp: the application's one mail account and the mail component of
// the NF-e component. Messages go over SMTP with STARTTLS required (nothing
// is sent before TLS is up), the server's certificate verified, TLS 1.2 or
// later, AUTH LOGIN, and a MIME message with the attachments in base64.
#include <istream>
#include <string>
#include <vector>

#include "dfe/vst_dfe.h"

namespace plugin {

// The installation's mail settings, section "Email" of the host's settings
// file: Servidor, Porta, Usuario, Senha (kept protected), Remetente,
// NomeRemetente, CertificadosCA (a CA bundle; empty: the system's) and
// CopiaPara (the copy of the customer e-mails; empty: none).
struct TContaEmail {
  std::string servidor;
  int porta = 587;
  std::string usuario, senha;
  std::string remetente, nomeRemetente;
  std::string certificadosCA;
  std::string copiaPara;
};

inline constexpr const char* kSecaoEmail = "Email";
TContaEmail LerContaEmail();
// The stored form of the account's password.
std::string ProtegerSenhaEmail(std::string_view senha);

// A plain address (local@domain), no display name, no blanks or control characters.
bool EnderecoEmailValido(std::string_view endereco);

struct TAnexoEmail {
  std::string nome;
  std::string dados;
};

class TCorreioSmtp : public dfe::TVstMail {
public:
  TContaEmail Conta;
  std::vector<std::string> Para, CC, CCO, ResponderPara;
  std::string Assunto;
  std::string Corpo;
  int Prioridade = 3;  // 1 highest .. 5 lowest
  std::vector<TAnexoEmail> Anexos;

  void LimparMensagem() override;
  void AdicionarDestinatario(const std::string& Endereco) override { Para.push_back(Endereco); }
  void SetAssunto(const std::string& a) override { Assunto = a; }
  void SetCorpo(const std::string& c) override { Corpo = c; }
  void SetCorpoAlternativo(const std::string& TextoPuro) override;
  void LimparAnexos() override { Anexos.clear(); }
  void AnexarStream(std::istream& Dados, const std::string& Nome) override;
  // Raises rtl::EInOutError when the file cannot be read.
  void AnexarArquivo(const std::string& Arquivo) override;
  void AdicionarCC(const std::string& Endereco) override { CC.push_back(Endereco); }
  void AdicionarResponderPara(const std::string& Endereco) override { ResponderPara.push_back(Endereco); }
  // Raises EVstDFeException naming what failed (addresses, settings, connection, server).
  void Enviar() override;

  // The message as it goes to the server (headers, CR LF lines).
  std::string MontarMensagem() const;

private:
  void Validar() const;
};

}  // namespace plugin
