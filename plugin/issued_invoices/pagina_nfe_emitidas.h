#pragma once
// The controls of the issued-invoice page's query group, its command
// buttons and their menus, its grid and its totals panel, with the list they
// show.
#include <QObject>
#include <functional>
#include <memory>
#include <string>

#include "plugin/services/servicos_janela.h"

class QAbstractButton;
class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QMenu;
class QPushButton;
class QTableView;
#include <QToolButton>
class QWidget;

namespace hostdb {
class TDataSetModel;
class TQuorIBDatabase;
class TQuorIBQuery;
class TQuorIBTransaction;
}  // namespace hostdb

namespace plugin {

class TPaginaNFeEmitidas {
public:
  // The controls go into `pagina`; the list runs on the window's host
  // database with a transaction of its own.
  TPaginaNFeEmitidas(QWidget* pagina, const TServicosJanela& janela);
  ~TPaginaNFeEmitidas();

  // What the window lends the page's commands.
  const TServicosJanela& Janela;
  QWidget* TabNFeEmitidas;
  QDateEdit *DConsultaNFe1, *DConsultaNFe2;  // the period of the list

  std::unique_ptr<hostdb::TQuorIBTransaction> IBTransNFe;
  std::unique_ptr<hostdb::TQuorIBQuery> Qry_NFe;

  QCheckBox *CAutorizadas, *CRejeitadas, *CCanceladas, *COutro, *CEntradas, *CSaidas, *CSelecao, *CCliente;
  QComboBox *CPessoa, *CDestino, *CTipo, *CEstabelecimento;
  // "Consultar" (file commands), "Eventos", "NF-e" (invoice commands): a click
  // runs the button's own command, its arrow opens its menu.
  QToolButton *BtArquivosXML, *BtEventos, *BtOperacaoNFe;
  QPushButton* BtEmitirMDFe;
  QMenu *MenuArquivos, *MenuEventos, *MenuNFe;

  // Invoice commands.
  QAction *LocalizarNota1, *EmitirNFeComplementar1, *Imprimir1, *Consultar3, *Consultar2, *ConsultarpeloXML1,
      *ImprimirpeloXML1, *CancelarNFe1, *CancelarpeloXML1, *InutilizarFaixa1, *EnviarporEmail1,
      *RelatrioAcessriodeGNRE1;
  // Event commands.
  QAction *CartadeCorreo1, *Imprimir2, *ManifestaodoDestinatrio1, *EnviarporEmail2;
  // File commands; "Importar" and "Exportar" are sub-menus.
  QAction* Consultar1;
  QMenu *Importar1, *Exportar1;
  QAction *odos1, *ArquivoXML1, *Pasta1, *Imprimir3, *PorEmail1, *ParaAquivo1, *ParaPasta1, *Saltos2, *SubTotais2,
      *ResumodeFaturamentoRN1, *ResumodeFaturamentoPB1, *VerificarArquivos1, *Download2, *Destinadas1,
      *AtualizarCadastros1;

  // Connects a command to a menu entry or a button, run inside the command
  // guard, and enables it. An entry with no command stays disabled.
  static void Ligar(QAction* entrada, std::function<void()> comando);
  static void Ligar(QAbstractButton* botao, std::function<void()> comando);

  QPushButton *LSelecaoIndividual, *LSelecaoTodos;  // "Individual - F5", "Todos - F6"
  QTableView* Grade2;
  hostdb::TDataSetModel* DS_NFe;
  // Totals panel in its order, then the quantity and the four "Resumo CFOP" figures.
  QLabel* Totais[14];
  QLabel* LQuantidade;
  QLabel *LDentroCpf, *LDentroCnpj, *LForaCpf, *LForaCnpj;

  // The issuer's legal name and state, asked when the list is opened.
  std::function<std::string()> Razao, UfEmitente;

  void ConsultarNFe(bool porStatus, const std::string& razao, int pessoa, int destino, bool cliente);
  void Consultar1Click();
  void LocalizarNota1Click();
  // The list's current row changed: the complementary invoice needs an interstate CFOP.
  void DS_NFeDataChange();

private:
  int ouvinte_ = 0;
};

}  // namespace plugin
