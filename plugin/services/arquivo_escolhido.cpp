/*
 * Asks the user for a file and turns its content into invoices in the component. Loading goes
 * through LerXMLEscolhido, so text that fails to parse never reaches the invoice list. Checking
 * the issuer is a separate step that callers run after loading, and it covers the whole list, not
 * just the latest file.
 */
#include "plugin/services/arquivo_escolhido.h"

#include "dfe/backends/xml_lib.h"
#include "foundation/chave_acesso.h"
#include "nfe/services/notas_fiscais.h"
#include "nfe/services/vst_nfe.h"
#include "plugin/shell/prompter.h"
#include "rtl/exception.h"
#include "rtl/files.h"
#include "rtl/strings.h"
#include "rtl/text.h"

namespace plugin {

namespace {

// "desc|mask|desc|mask" as the Qt dialog wants it: "desc (mask);;desc (mask)".
std::string FiltroQt(const std::string& filtro) {
  const std::vector<std::string> partes = rtl::Split(filtro, '|');
  std::string r;
  // Takes description and mask in pairs; a last description without a mask is dropped.
  for (size_t i = 0; i + 1 < partes.size(); i += 2) {
    std::string item = partes[i];
    // Qt reads the mask from the parentheses, so "Arquivos XML (*.XML)" is kept as it is, while
    // "XML|*.xml" becomes "XML (*.xml)".
    if (item.find('(') == std::string::npos) item += " (" + partes[i + 1] + ")";
    r += (r.empty() ? "" : ";;") + item;
  }
  return r;
}

}  // namespace

bool TOpenDialog::Execute() {
  TPrompt p;
  p.tipo = TTipoPrompt::AbrirArquivo;
  p.texto = Title;
  p.valor = InitialDir;
  p.filtro = FiltroQt(Filter);
  const TResposta r = Prompter().Perguntar(p);
  // On refusal or an empty answer, FileName keeps its earlier value.
  if (!r.aceito || r.valor.empty()) return false;
  FileName = r.valor;
  return true;
}

void PrepararDialogoNFe(TOpenDialog& d, const std::string& pastaSaida) {
  d.Title = "Selecione a NFE";
  d.DefaultExt = "*-nfe.XML";
  d.Filter = "Arquivos NFE (*-nfe.XML)|*-nfe.XML|Arquivos XML (*.XML)|*.XML|Todos os Arquivos (*.*)|*.*";
  d.InitialDir = pastaSaida;
}

std::string LerXMLEscolhido(const std::string& arquivo) {
  std::string texto = rtl::ReadFileBytes(arquivo);
  // Bytes that are not valid UTF-8 are taken as Windows-1252, so the parser and the caller get the
  // same converted text.
  if (!rtl::IsValidUtf8(texto)) texto = rtl::Win1252ToUtf8(texto);
  dfe::xmllib::InicializarLibXml2();
  const dfe::xmllib::TLeituraXml leitura = dfe::xmllib::LerXml(texto);
  if (leitura.Falha == dfe::xmllib::TFalhaLeitura::Doctype)
    throw rtl::Exception("O arquivo não pode ser lido: declaração DOCTYPE não é aceita (" + arquivo + ")");
  if (leitura.Falha != dfe::xmllib::TFalhaLeitura::Nenhuma)
    throw rtl::Exception("O arquivo não é um XML válido (" + arquivo + ")" +
                         (leitura.Detalhe.empty() ? std::string() : ": " + leitura.Detalhe));
  return texto;
}

void CarregarNFeEscolhida(nfe::TVstNFe& nfe, const std::string& arquivo) {
  std::string texto = LerXMLEscolhido(arquivo);
  nfe::TNotasFiscais& notas = nfe.NotasFiscais();
  // Loading appends, so an unchanged count means no invoice was found, and only entries from this
  // index on receive the file's name.
  const int antes = notas.Count();
  notas.LoadFromString(texto);
  if (notas.Count() == antes) throw rtl::Exception("Nenhuma NF-e encontrada no arquivo: " + arquivo);
  for (int i = antes; i < notas.Count(); ++i) notas[i].NomeArquivo = arquivo;
}

void ConferirEmitenteNFe(nfe::TVstNFe& nfe, const std::string& cnpjEmitente) {
  const std::string emitente = rtl::KeepDigits(cnpjEmitente);
  nfe::TNotasFiscais& notas = nfe.NotasFiscais();
  for (int i = 0; i < notas.Count(); ++i) {
    const std::string chave = notas[i].NumID();
    // The length test also guarantees that the substr below stays in range.
    if (!foundation::ValidarChaveAcesso(chave) || chave.size() != 44)
      throw rtl::Exception("Chave de acesso inválida na NF-e do arquivo: " + chave);
    // Characters 6 to 19 of the key hold the CNPJ, zero-padded to 14. An issuer without digits
    // matches no invoice.
    if (emitente.empty() || chave.substr(6, 14) != rtl::FillLeftToWidth(emitente, 14, '0') ||
        rtl::KeepDigits(notas[i].NFe().Emit.CNPJCPF) != emitente)
      throw rtl::Exception("A NF-e do arquivo não é do emitente selecionado: " + chave);
  }
}

}  // namespace plugin
