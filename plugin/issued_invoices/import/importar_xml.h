#pragma once
// Rows of the table NFE rebuilt from invoice XML files: every file of the
// issuer's output folder for the page's period, one chosen file, or every
// file of a chosen folder; and the check for listed invoices whose file is
// missing.
#include <string>

class QProgressBar;

namespace nfe {
class TNFe;
class TVstNFe;
}  // namespace nfe

namespace plugin {

class TPaginaNFeEmitidas;

// The page's two progress bars: one counts files, the other follows each
// row's items. Either may be absent.
struct TBarrasImportacao {
  QProgressBar* arquivos = nullptr;
  QProgressBar* itens = nullptr;
};

// Loads one invoice file into the component's (cleared) list once it parsed
// as XML with no network, no DTD and no entity. Raises EVstNFeException.
void LerNFeImportada(nfe::TVstNFe& componente, const std::string& arquivo);
// What must hold before a file's protocol is trusted: issued by
// `cnpjEmitente`, its key the one its own fields make, and a protocol given
// for that key. Raises EVstNFeException with the reason.
void ConferirNFeImportada(const nfe::TNFe& nfe, const std::string& cnpjEmitente);
// The first invoice of the component's list as the authority saw it: its
// signature verifies over the invoice's text, and the protocol's digest
// (digVal) is the signed DigestValue. Raises EVstNFeException with the reason.
void ConferirAssinaturaNFe(nfe::TVstNFe& componente);

// ImportarXML: `arquivo` empty for every file of the output
// folder in the page's period; `porPasta` for a file of "Pasta" (no question,
// no gap report).
void ImportarXML(TPaginaNFeEmitidas& p, const std::string& arquivo, bool porPasta, const TBarrasImportacao& barras);

// "Todos", "Arquivo XML", "Pasta".
void odos1Click(TPaginaNFeEmitidas& p, const TBarrasImportacao& barras);
void ArquivoXML1Click(TPaginaNFeEmitidas& p, const TBarrasImportacao& barras);
void Pasta1Click(TPaginaNFeEmitidas& p, const TBarrasImportacao& barras);
// "Verificar Arquivos": the listed invoices whose file the component does not find, saved as a list.
void VerificarArquivos1Click(TPaginaNFeEmitidas& p, const TBarrasImportacao& barras);

}  // namespace plugin
