#pragma once
// TVstValidador: checks one Brazilian identifier of a chosen kind and, when it
// is wrong, explains why in a Portuguese message.
//
// The rest of the system goes through the module functions at the bottom
// (ValidarDocumento and its wrappers), which run one validator once and return
// the message, empty when the identifier is valid. The CPF and CNPJ message
// functions of the same family are in cpf_cnpj.h.
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace foundation {

class TVstCalcDigito;

// The kind of identifier; the ordinal order is fixed (0 to 13).
enum TVstValTipoDocto {
  docCPF = 0,
  docCNPJ = 1,
  docUF = 2,
  docInscEst = 3,
  docNumCheque = 4,
  docPIS = 5,
  docCEP = 6,
  docCartaoCredito = 7,
  docSuframa = 8,
  docGTIN = 9,
  docRenavam = 10,
  docEmail = 11,
  docCNH = 12,
  docPrefixoGTIN = 13,
};

// Called with the message of every failed check.
using TVstValidadorMsg = std::function<void(std::string Mensagem)>;

// One row of the GS1 prefix table: the three-digit prefixes Inicio..Fim
// (inclusive). Especial marks the rows that are no member-country range.
struct TRangePrefixGTIN {
  int Inicio;
  int Fim;
  bool Especial;
  const char* Descricao;
};

// One row of the postal-code table: eight-digit CEPs Inicio..Fim of a UF.
struct TRangeCEP {
  const char* Inicio;
  const char* Fim;
  const char* UF;
};

// The built-in tables, in the order they are scanned.
std::span<const TRangePrefixGTIN> PrefixosGTIN();
std::span<const TRangeCEP> FaixasCEP();

class TVstValidador {
public:
  TVstValidador();
  ~TVstValidador();
  TVstValidador(const TVstValidador&) = delete;
  TVstValidador& operator=(const TVstValidador&) = delete;

  TVstValTipoDocto TipoDocto = docCPF;
  // The identifier as supplied. A different value resets the results of the
  // last check and renormalises DocumentoLimpo.
  const std::string& Documento() const { return documento_; }
  void SetDocumento(std::string_view valor);
  // Second input: the UF for docInscEst (required) and docCEP (optional).
  std::string Complemento;
  // Append the computed check digit to a check-digit failure message.
  bool ExibeDigitoCorreto = false;
  // Characters dropped from Documento before checking.
  std::string IgnorarChar = "./-";
  // Left-fill short numbers with "0" to the kind's size (CPF, CNPJ, PIS, CEP,
  // RENAVAM, IE).
  bool AjustarTamanho = false;
  // An empty identifier counts as valid.
  bool PermiteVazio = false;
  // A failed check raises rtl::Exception carrying the message.
  bool RaiseExcept = false;
  TVstValidadorMsg OnMsgErro;

  // Results of the last Validar.
  const std::string& Mensagem() const { return mensagem_; }
  const std::string& DocumentoLimpo() const { return documentoLimpo_; }
  const std::string& DigitoCalculado() const { return digitoCalculado_; }

  // Runs the check of TipoDocto; true when it passed.
  bool Validar();

private:
  std::string Normalizar(std::string_view valor) const;
  void AjustarD(int tamanho);
  void ValidarCPF();
  void ValidarCNPJ();
  void ValidarUF(const std::string& uf);
  void ValidarIE();
  void ValidarCheque();
  void ValidarPIS();
  void ValidarCEP();
  void ValidarCartao();
  void ValidarSuframa();
  void ValidarGTIN();
  void ValidarRenavam();
  void ValidarEmail();
  void ValidarCNH();
  void ValidarPrefixoGTIN();

  std::string documento_;
  std::string mensagem_;
  std::string documentoLimpo_;
  std::string digitoCalculado_;
  std::unique_ptr<TVstCalcDigito> calcDigito_;
};

// Runs a fresh validator once (no exceptions, empty not allowed, other
// settings at their defaults) and returns its message, empty when valid.
std::string ValidarDocumento(TVstValTipoDocto TipoDocto, std::string_view Documento,
                             std::string_view Complemento = {});
std::string ValidarIEMsg(std::string_view IE, std::string_view UF);
std::string ValidarGTINMsg(std::string_view GTIN);
// True exactly when ValidarIEMsg finds nothing wrong (an empty IE is invalid).
bool ValidarIE(std::string_view IE, std::string_view UF);

}  // namespace foundation
