/*
 * Binds seven menu entries of the issued-invoice page to command functions, passing each the main
 * window and, for the four file and folder commands, its two progress bars. The lambdas keep a
 * pointer to the window, so it must outlive these connections.
 */
#include "plugin/received_invoices/comandos_arquivos_nfe.h"

#include "plugin/issued_invoices/comandos_nfe_emitidas.h"
#include "plugin/shell/form_principal.h"
#include "plugin/received_invoices/importar_xml.h"
#include "plugin/received_invoices/manifestacao_destinatario.h"
#include "plugin/issued_invoices/pagina_nfe_emitidas.h"

namespace plugin {

void LigarComandosArquivosNFe(TFormPrincipal& w) {
  TPaginaNFeEmitidas& p = *w.PaginaNFe;
  TFormPrincipal* j = &w;
  // Called when an entry is triggered, not while connecting, so the bars are taken from
  // ComandosNFe as it stands at that moment.
  auto barras = [j] { return TBarrasImportacao{j->ComandosNFe->ProgressBar1, j->ComandosNFe->ProgressBar2}; };
  TPaginaNFeEmitidas::Ligar(p.odos1, [j, barras] { odos1Click(*j, barras()); });
  TPaginaNFeEmitidas::Ligar(p.ArquivoXML1, [j, barras] { ArquivoXML1Click(*j, barras()); });
  TPaginaNFeEmitidas::Ligar(p.Pasta1, [j, barras] { Pasta1Click(*j, barras()); });
  TPaginaNFeEmitidas::Ligar(p.VerificarArquivos1, [j, barras] { VerificarArquivos1Click(*j, barras()); });
  TPaginaNFeEmitidas::Ligar(p.Destinadas1, [j] { Destinadas1Click(*j); });
  TPaginaNFeEmitidas::Ligar(p.Download2, [j] { Download2Click(*j); });
  TPaginaNFeEmitidas::Ligar(p.ManifestaodoDestinatrio1, [j] { ManifestaodoDestinatrio1Click(*j); });
}

}  // namespace plugin
