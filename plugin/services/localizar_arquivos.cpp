/*
 * Builds the file names of saved documents and events and looks for them under a component's
 * output folder. A malformed key or sequence yields an empty name, and LocalizarArquivoSaida
 * answers an empty name before it touches the disk, so the callers built on it need no check of
 * their own. The NF-e look-up takes another path: it checks the key itself and then asks the
 * component.
 */
#include "plugin/services/localizar_arquivos.h"

#include "dfe/configuracoes.h"
#include "dfe/vst_dfe.h"
#include "nfe/services/vst_nfe.h"
#include "rtl/files.h"
#include "rtl/text.h"

namespace plugin {

namespace {

bool ChaveValida(const std::string& chave) { return chave.size() == 44 && rtl::IsAllDigits(chave); }

std::string NomeEvento(foundation::TfisTpEvento tipo, const std::string& chave, int sequencia,
                       const char* sufixo) {
  // The name has a fixed width: sequence 3 becomes "03" and 12 stays "12", while 100 would need a
  // third digit and is refused.
  if (!ChaveValida(chave) || sequencia < 0 || sequencia > 99) return "";
  const std::string seq = std::to_string(sequencia);
  return foundation::TpEventoToStr(tipo) + chave + (seq.size() < 2 ? "0" + seq : seq) + sufixo;
}

// The folder uses the kind's literal and the file name its code, so both must be given the same
// `tipo`.
std::string PastaEvento(foundation::TfisTpEvento tipo) {
  return "Evento/" + foundation::TpEventoToLiteral(tipo);
}

}  // namespace

std::string LocalizarArquivoSaida(dfe::TVstDFe& componente, const std::string& subpasta, const std::string& nome) {
  // Separators and dot names are refused so that `nome` cannot lead out of the two folders
  // searched.
  if (nome.empty() || nome == "." || nome == ".." || nome.find('/') != std::string::npos ||
      nome.find('\\') != std::string::npos)
    return "";
  const std::string saida = rtl::IncludeTrailingPathDelimiter(componente.Configuracoes().Arquivos().PathSalvar());
  for (const std::string& candidato : {saida + rtl::IncludeTrailingPathDelimiter(subpasta) + nome, saida + nome}) {
    const std::string achado = rtl::FindFileCaseInsensitive(candidato);
    if (!achado.empty()) return achado;
  }
  return "";
}

std::string NomeArquivoNFe(const std::string& chave) { return ChaveValida(chave) ? chave + "-nfe.xml" : ""; }
std::string NomeArquivoMDFe(const std::string& chave) { return ChaveValida(chave) ? chave + "-mdfe.xml" : ""; }

std::string NomeArquivoEventoNFe(foundation::TfisTpEvento tipo, const std::string& chave, int sequencia) {
  return NomeEvento(tipo, chave, sequencia, "-procEventoNFe.xml");
}

std::string NomeArquivoEventoMDFe(foundation::TfisTpEvento tipo, const std::string& chave, int sequencia) {
  return NomeEvento(tipo, chave, sequencia, "-procEventoMDFe.xml");
}

std::string LocalizarArquivoNFe(nfe::TVstNFe& nfe, const std::string& chave) {
  // The key is checked here because this look-up does not go through NomeArquivoNFe.
  return ChaveValida(chave) ? nfe.LocalizarArquivoNFe(chave) : "";
}

std::string LocalizarArquivoMDFe(dfe::TVstDFe& mdfe, const std::string& chave) {
  return LocalizarArquivoSaida(mdfe, "MDFe", NomeArquivoMDFe(chave));
}

std::string LocalizarArquivoEventoNFe(dfe::TVstDFe& nfe, foundation::TfisTpEvento tipo, const std::string& chave,
                                      int sequencia) {
  return LocalizarArquivoSaida(nfe, PastaEvento(tipo), NomeArquivoEventoNFe(tipo, chave, sequencia));
}

std::string LocalizarArquivoEventoMDFe(dfe::TVstDFe& mdfe, foundation::TfisTpEvento tipo, const std::string& chave,
                                       int sequencia) {
  return LocalizarArquivoSaida(mdfe, PastaEvento(tipo), NomeArquivoEventoMDFe(tipo, chave, sequencia));
}

}  // namespace plugin
