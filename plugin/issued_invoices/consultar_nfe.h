#pragma once
// The invoice query, print and service-status commands of the main window,
// on its own NF-e component and the process's DANFE printer; and the pieces
// every command of the issued-invoice page that prints or reads an invoice
// back shares with them.
#include <string>

namespace plugin {

class TFormPrincipal;

// Links the process's DANFE printer and the main window's component to each other.
void LigarImpressora(TFormPrincipal& w);
// Before each print: the templates of the host's Report folder, and the
// component's output folder as the printer's PDF folder.
void AplicarConfiguracaoImpressao(TFormPrincipal& w);
// The access key of the issued-invoice list's current row ("" when the list is empty).
std::string ChaveDaLinha(TFormPrincipal& w);
// The current row's invoice file through the one locator; "" when it is in neither place.
std::string ArquivoNFeDaLinha(TFormPrincipal& w);

// "Status Serviço" of the orders page.
void BtStatusServicoClick(TFormPrincipal& w);
// Invoice commands of the issued-invoice page.
void Imprimir1Click(TFormPrincipal& w);           // "Imprimir"
void ImprimirpeloXML1Click(TFormPrincipal& w);    // "Imprimir pelo XML"
void Consultar3Click(TFormPrincipal& w);          // "Consultar"
void Consultar2Click(TFormPrincipal& w);          // "Consultar pela Chave"
void ConsultarpeloXML1Click(TFormPrincipal& w);   // "Consultar pelo XML"

}  // namespace plugin
