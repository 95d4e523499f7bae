#pragma once
// TGerador: the XML writer of every fiscal document and message.
//
// It builds no tree: it appends to one output text, group tag by group tag
// and field by field, in the order of the calls. Each field is formatted by
// its kind, checked for presence, size and decimal places, and written (or
// left out, or written empty); every problem becomes an alert line in
// ListaDeAlertas instead of stopping the writer. Beside the XML it can fill
// the fixed-position text form (TXT) from a layout given by the caller.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/formato_campo.h"
#include "foundation/valor_campo.h"
#include "rtl/strings.h"

namespace foundation {

// The alert of a field whose content the layout does not allow.
inline constexpr std::string_view kConteudoInvalido = "Conteúdo inválido";

// The alert of a text field holding characters that XML 1.0 forbids (control
// characters, malformed UTF-8 from a legacy source): they go out as blanks.
inline constexpr std::string_view kCaractereInvalido = "Caractere inválido substituído por espaço";

// The default alert template.
inline constexpr const char* kFormatoAlertaPadrao =
    "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";

class TGeradorOpcoes {
public:
  char DecimalChar = '.';
  // Field calls check and collect alerts but write nothing; group calls still write.
  bool SomenteValidar = false;
  bool IdentarXML = false;
  bool RetirarEspacos = true;
  bool RetirarAcentos = true;
  // The current indentation level; only group calls change it.
  int NivelIdentacao = 0;
  int TamanhoIdentacao = 3;
  bool SuprimirDecimais = false;
  bool TagVaziaNoFormatoResumido = true;
  std::string FormatoAlerta = kFormatoAlertaPadrao;
  // Kept for the document classes; the writer's own line-break replacement always uses ";".
  std::string QuebraLinha;
};

// The text preparation of fields: optional accent folding, the XML entities
// escaped, runs of blanks collapsed, line breaks replaced by Separador, trimmed.
// Characters that XML 1.0 forbids always become blanks.
std::string PrepararTextoXML(bool RetirarEspacos, std::string_view Texto, bool RetirarAcentos,
                             bool SubstituirQuebras, std::string_view Separador);

class TGerador {
public:
  TGerador() = default;

  // The XML written so far; the writer only appends (callers clear it).
  std::string ArquivoFormatoXML;
  // The TXT output: the selected layout lines while a document is written
  // (the fills are held by the writer) and the finished text after FinalizarTXT.
  std::string ArquivoFormatoTXT;
  // The TXT layout, one upper-cased layout line per entry; empty: no TXT.
  rtl::TStringList LayoutArquivoTXT;
  // One entry per alert, in the order raised; never cleared by the writer.
  rtl::TStringList ListaDeAlertas;
  // The open groups, "<tag>" each (attributes included), outermost first
  // (%TAGNIVEL% of the alerts). A group leaves it when it closes, together
  // with any group still open inside it.
  std::string CaminhoTag;
  // Upper-cased id of the last group opened or closed (TXT filling).
  std::string IDNivel;
  TGeradorOpcoes Opcoes;
  // "|"-separated, "|"-ended lists of tag beginnings: groups kept out of
  // CaminhoTag, and groups that lower the indentation level by one more.
  std::string IgnorarNoCaminho;
  std::string IgnorarNaIdentacao;

  // Opening tag, or closing tag when TAG begins with "/"; TAG may carry
  // attributes and is written unchanged.
  void GerarGrupo(std::string_view TAG, std::string_view ID = {}, bool MudaNivel = true);

  void GerarCampo(TFormatoCampo Tipo, std::string_view ID, std::string_view TAG, int16_t Min,
                  int16_t Max, int16_t Obrigatoriedade, const TValorCampo& Valor,
                  std::string_view Descricao = {}, bool PrepararTexto = true,
                  std::string_view Atributo = {});

  // A party's CNPJ (more than 11 digits, or none) or CPF (1 to 11 digits).
  void GerarCampoCNPJCPF(std::string_view IDCNPJ, std::string_view IDCPF, std::string_view Valor,
                         bool Obrigatoriedade, bool CompletarZeros);
  // A CNPJ for Brazil (country 1058); an empty CNPJ element for other countries.
  void GerarCampoCNPJ(std::string_view ID, std::string_view CNPJ, int CodigoPais,
                      bool Obrigatorio);

  void GerarAlerta(std::string_view ID, std::string_view TAG, std::string_view Descricao,
                   std::string_view Alerta);

  // Appends already formed XML (signatures, CDATA blocks). Characters that
  // XML 1.0 forbids become blanks; everything else goes out unchanged.
  void AdicionarTexto(std::string_view Texto);

  // TXT form.
  void SelecionarLinhasTXT(std::string_view ID);
  void PreencherCampoTXT(std::string_view TAG, std::string_view Valor);
  void FinalizarTXT(std::string_view ID);

  static std::string PrepararTextoXML(bool RetirarEspacos, std::string_view Texto,
                                      bool RetirarAcentos, bool SubstituirQuebras,
                                      std::string_view Separador) {
    return foundation::PrepararTextoXML(RetirarEspacos, Texto, RetirarAcentos, SubstituirQuebras,
                                        Separador);
  }
  // True when TAG begins with a non-empty item of Lista ("|item|item|").
  static bool ContemPrefixoDaLista(std::string_view TAG, std::string_view Lista);

private:
  // The groups standing in CaminhoTag: tag name (in Curto, or in
  // nomesAbertos_ from NomeInicio when longer), where its entry starts, and
  // the length of the path with it.
  struct TGrupoNoCaminho {
    size_t NomeInicio;
    size_t NomeTamanho;
    size_t Inicio;
    size_t Fim;
    char Curto[24];
    std::string_view Nome(const std::string& nomes) const {
      if (NomeTamanho <= sizeof Curto) return {Curto, NomeTamanho};
      return std::string_view(nomes).substr(NomeInicio, NomeTamanho);
    }
  };
  std::vector<TGrupoNoCaminho> abertos_;
  std::string nomesAbertos_;

  // The items of IgnorarNoCaminho and IgnorarNaIdentacao, read again only
  // when the list changes.
  struct TItensDaLista {
    std::string Lista;
    std::vector<std::string> Itens;
    std::array<bool, 256> Iniciais{};  // the first characters of the items
    bool Lido = false;
  };
  TItensDaLista ignorarNoCaminho_;
  TItensDaLista ignorarNaIdentacao_;
  static bool ContemPrefixo(TItensDaLista& itens, std::string_view TAG, const std::string& Lista);

  // The TXT lines being filled, in a list linked by Proxima, and an index
  // from selector and slot ("<B01>", "|NNF¨") to the lines that may hold
  // both: a fill touches only those, so the TXT form grows linearly.
  struct TLinhaTXT {
    std::string Texto;
    int Proxima = -1;
    uint32_t Marca = 0;  // the last fill that handled the line
  };
  std::vector<TLinhaTXT> linhasTXT_;
  int primeiraTXT_ = -1;
  int ultimaTXT_ = -1;
  bool linhasAtivas_ = false;  // linhasTXT_ stands for ArquivoFormatoTXT
  bool ultimaAberta_ = false;  // the text did not end with a line break
  size_t tamanhoTXT_ = 0;      // ArquivoFormatoTXT's size when last in step
  uint32_t marcaTXT_ = 0;
  std::unordered_map<std::string, std::vector<int>> indiceTXT_;
  std::vector<std::string> layoutVisto_;
  std::unordered_map<std::string, std::vector<int>> layoutPorSeletor_;
  void SincronizarTXT();
  int AcrescentarLinhaTXT(std::string Texto, int Depois);
  void IndexarLinhaTXT(int Linha);
  void ReindexarLinhaTXT(int Linha);
  void AtualizarCaminho(std::string_view TAG, bool fechamento);

  void Identar();
  void FimDeLinha();
  // simples: printable ASCII with nothing to escape, collapse or trim.
  void EscreverConteudo(std::string_view texto, bool preparar, bool simples);
};

}  // namespace foundation
