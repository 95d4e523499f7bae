#pragma once
// The invoice query and print commands of the issued-invoice page, on the
// window's NF-e component and the process's DANFE printer; and the pieces
// every command of the page that prints or reads an invoice back shares with them.
#include <string>

namespace plugin {

class TPaginaNFeEmitidas;

// The access key of the issued-invoice list's current row ("" when the list is empty).
std::string ChaveDaLinha(TPaginaNFeEmitidas& p);
// The current row's invoice file through the one locator; "" when it is in neither place.
std::string ArquivoNFeDaLinha(TPaginaNFeEmitidas& p);

// Invoice commands of the issued-invoice page.
void Imprimir1Click(TPaginaNFeEmitidas& p);           // "Imprimir"
void ImprimirpeloXML1Click(TPaginaNFeEmitidas& p);    // "Imprimir pelo XML"
void Consultar3Click(TPaginaNFeEmitidas& p);          // "Consultar"
void Consultar2Click(TPaginaNFeEmitidas& p);          // "Consultar pela Chave"
void ConsultarpeloXML1Click(TPaginaNFeEmitidas& p);   // "Consultar pelo XML"

}  // namespace plugin
