/*
 * Declares four clients that plug into TNFeWebService by overriding its steps. The caller sets the
 * public request fields, or passes a request object for the download, and the overridden steps
 * turn these into service, action and message and then read the answer. The three typed clients
 * own their answer and lend it out by reference, and that reference lasts only until the next
 * Clear; the generic sender has no typed answer.
 */
#pragma once
// The clients that no command of this system completes: the withdrawn
// received-invoice query and download (the component refuses both before they
// run), the NFC-e security-code administration, and the generic sender that
// posts an XML the caller prepared to an address the caller gives.
#include <memory>
#include <string>

#include "nfe/services/adm_csc_nfce.h"
#include "nfe/services/cons_nfe_dest.h"
#include "nfe/services/download_nfe.h"
#include "nfe/services/nfe_web_service.h"

namespace nfe {

class TNFeConsNFeDest : public TNFeWebService {
public:
  explicit TNFeConsNFeDest(TVstNFe& AOwner);
  ~TNFeConsNFeDest() override;
  const char* ClassName() const override { return "TNFeConsNFeDest"; }
  void Clear() override;

  std::string CNPJ;
  TfisIndicadorNFe indNFe = inTodas;
  foundation::TfisIndicadorEmissor indEmi = foundation::ieTodos;
  std::string ultNSU;
  TRetConsNFeDest& RetConsNFeDest() { return *FRet; }

protected:
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string MensagemDeRetorno() override;
  std::string MensagemDeErro(const std::exception&) override {
    return "WebService Consulta NF-e Destinadas:\r\n- Inativo ou Inoperante tente novamente.";
  }

private:
  std::unique_ptr<TRetConsNFeDest> FRet;
};

class TNFeDownloadNFe : public TNFeWebService {
public:
  TNFeDownloadNFe(TVstNFe& AOwner, TDownloadNFe& Pedido);
  ~TNFeDownloadNFe() override;
  const char* ClassName() const override { return "TNFeDownloadNFe"; }
  void Clear() override;

  TRetDownloadNFe& RetDownloadNFe() { return *FRet; }

protected:
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string MensagemDeRetorno() override;
  std::string MensagemDeErro(const std::exception&) override {
    return "WebService Download de NF-e:\r\n- Inativo ou Inoperante tente novamente.";
  }

private:
  // Borrowed from the caller, so the request must outlive this client. It is read when the message
  // is built, so changes made up to then are sent.
  TDownloadNFe& FPedido;
  std::unique_ptr<TRetDownloadNFe> FRet;
};

// DefinirURL is not overridden here, so the address comes from the base class, unlike the two
// clients above, which ask for "AN".
class TAdministrarCSCNFCe : public TNFeWebService {
public:
  explicit TAdministrarCSCNFCe(TVstNFe& AOwner);
  ~TAdministrarCSCNFCe() override;
  const char* ClassName() const override { return "TAdministrarCSCNFCe"; }
  void Clear() override;

  std::string raizCNPJ;
  foundation::TfisIndOperacao indOp = foundation::ioConsultaCSC;
  int idCsc = 0;
  std::string codigoCsc;
  TRetAdmCSCNFCe& RetAdmCSCNFCe() { return *FRet; }

protected:
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string MensagemDeRetorno() override;
  std::string MensagemDeErro(const std::exception&) override {
    return "WebService Administrar CSC da NFC-e:\r\n- Inativo ou Inoperante tente novamente.";
  }
  // The request and the answer are saved with every codigoCsc masked.
  void GravarRequisicao() override;
  void GravarRetorno() override;

private:
  std::unique_ptr<TRetAdmCSCNFCe> FRet;
};

// Uses no configured address: XMLPedido, URLPedido and SoapActionPedido have to be set before
// sending, and they are used as given.
class TNFeEnvioWebService : public TNFeWebService {
public:
  explicit TNFeEnvioWebService(TVstNFe& AOwner);
  const char* ClassName() const override { return "TNFeEnvioWebService"; }
  void Clear() override;

  std::string XMLPedido;
  std::string URLPedido;
  std::string SoapActionPedido;

protected:
  void DefinirURL() override { URL = URLPedido; }
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  // versao is filled from the XML in DefinirDadosMsg; until then it is empty and the element would
  // have no content.
  std::string GerarVersaoDadosSoap() override { return "<versaoDados>" + versao + "</versaoDados>"; }
  bool TratarResposta() override;
  std::string MensagemDeErro(const std::exception&) override { return dfe::EnvioInoperante(Servico); }
};

}  // namespace nfe
