/*
 * Binds seven menu entries of the issued-invoice page to free functions, four of which also
 * receive the two progress bars.
 */
#include "plugin/issued_invoices/comandos_arquivos_nfe.h"

#include "plugin/issued_invoices/comandos_nfe_emitidas.h"
#include "plugin/issued_invoices/import/importar_xml.h"
#include "plugin/issued_invoices/pagina_nfe_emitidas.h"
#include "plugin/received_invoices/manifestacao_destinatario.h"

namespace plugin {

void LigarComandosArquivosNFe(TPaginaNFeEmitidas& p, TComandosNFeEmitidas& comandos) {
  // Builds the pair of bars at the moment of the click. The handlers hold references to the page
  // and to comandos, so both must outlive the menu entries.
  auto barras = [&comandos] { return TBarrasImportacao{comandos.ProgressBar1, comandos.ProgressBar2}; };
  TPaginaNFeEmitidas::Ligar(p.odos1, [&p, barras] { odos1Click(p, barras()); });
  TPaginaNFeEmitidas::Ligar(p.ArquivoXML1, [&p, barras] { ArquivoXML1Click(p, barras()); });
  TPaginaNFeEmitidas::Ligar(p.Pasta1, [&p, barras] { Pasta1Click(p, barras()); });
  TPaginaNFeEmitidas::Ligar(p.VerificarArquivos1, [&p, barras] { VerificarArquivos1Click(p, barras()); });
  // This entry and the next two work on the main window, not on the page.
  TPaginaNFeEmitidas::Ligar(p.Destinadas1, [&p] { Destinadas1Click(p.Janela); });
  TPaginaNFeEmitidas::Ligar(p.Download2, [&p] { Download2Click(p.Janela); });
  TPaginaNFeEmitidas::Ligar(p.ManifestaodoDestinatrio1, [&p] { ManifestaodoDestinatrio1Click(p.Janela); });
}

}  // namespace plugin
