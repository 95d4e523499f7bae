/*
 * Starts the plug-in's main window in one fixed sequence: message routing and Qt texts, then the
 * window, the notice to the host, the databases, the page data, the printers and the defaults,
 * with the window shown near the end. Estado() keeps the window, which is how ReposicionarJanela
 * finds it later. Both entry points are noexcept: a failed start is undone and answered with null,
 * and a failed repositioning ends in the guard.
 */
#include "plugin/shell/inicio.h"

#include <QTabWidget>
#include <QTableView>
#include <QLineEdit>

#include "dfe/backends/ssl_http_comum.h"
#include "hostdb/utils.h"
#include "hostdb/zendro_consts.h"
#include "nfe/services/danfe/danfe_fr.h"
#include "nfe/services/vst_nfe.h"
#include "plugin/configuration/protecao_senhas.h"
#include "plugin/orders/pagina_pedidos.h"
#include "plugin/services/impressoras.h"
#include "plugin/shell/estado.h"
#include "plugin/shell/form_principal.h"
#include "plugin/shell/guarda.h"
#include "plugin/shell/host_calls.h"
#include "plugin/shell/prompter.h"
#include "plugin/shell/tratar_excecao.h"
#include "rtl/ini.h"

namespace plugin {

namespace {

// Copies the defaults into the shared state. A key absent from the file gives an empty string, or
// false for danfeDireto.
void LerPadroes() {
  rtl::TMemIniFile ini(hostdb::ArquivoConfiguracao(), rtl::TextEncoding::Win1252);
  TEstadoPlugin& e = Estado();
  e.motoristaPadrao = ini.ReadString(hostdb::kSecaoGeral, hostdb::kChaveDefMotorista, "");
  e.veiculoPadrao = ini.ReadString(hostdb::kSecaoGeral, hostdb::kChaveDefVeiculo, "");
  e.danfeDireto = ini.ReadBool(hostdb::kSecaoGeral, hostdb::kChaveDefDANFE, false);
  // The roots the authorities' servers chain to (ICP-Brasil) are in no system store here.
  dfe::SetArquivoCAsHTTPS(ini.ReadString("DFe", "ArquivoCAs", ""));
}

}  // namespace

TFormPrincipal* IniciarPlugin(const TParametrosInicio& p) noexcept {
  TFormPrincipal* janela = nullptr;
  // Both variables live outside the try so that the handler can tell how far the start got: janela
  // stays null when the constructor raises, and hostAvisado turns true only once SetLibOpen has
  // run.
  bool hostAvisado = false;
  try {
    InstalarPrompterHostdb();
    InstalarTraducoesQt();
    DefinirChaveDaEmpresa();
    janela = new TFormPrincipal(p.pai);
    Estado().janelaPrincipal = janela;
    Estado().numeroPlugin = p.numeroPlugin;
    janela->NumeroPlugin = p.numeroPlugin;
    SetLibOpen(p.numeroPlugin);
    hostAvisado = true;
    janela->setWindowTitle(QString::fromStdString(p.caption));
    janela->ConectarBancos(p.banco, p.usuario, p.senha);
    janela->CarregarCentros();
    janela->DatasDeHoje();
    janela->AtualizarCaches();
    janela->CarregarEmitentes();
    janela->PaginaPedidos->CarregarVendedores();
    janela->PaginaPedidos->ConsultarPedidos(0, janela->ChaveEmitente());
    nfe::TVstNFeDANFEFR& danfe = ImpressoraDANFE();
    danfe.SetVstNFe(janela->NfeConsulta.get());
    ConfigurarImpressoraDANFE(danfe);
    janela->NfeConsulta->SetDANFE(&danfe);
    janela->ConfigurarNFe(*janela->NfeConsulta);
    VincularImpressoraDAMDFE(*janela->MDFeConsulta);
    janela->ConfigurarMDFe(*janela->MDFeConsulta);
    janela->PageControl->setCurrentIndex(0);
    for (QTableView* grade : janela->findChildren<QTableView*>()) hostdb::utils::FormatarTitulosGrade(grade);
    LerPadroes();
    hostdb::utils::IniciarSelecao("NFE");
    janela->MostrarMaximizada();
    janela->PaginaPedidos->EPedido->setFocus();
    return janela;
  } catch (...) {
    const TExcecao e = DescreverExcecao(std::current_exception());
    // No half-built window stays registered with the host.
    if (hostAvisado) ResetLibOpen(p.numeroPlugin);
    // The function is noexcept, so an exception leaving this clean-up would end the process; the
    // inner try swallows it.
    try {
      GravarLogErro(e.mensagem, e.classe, {}, p.caption);
      if (janela) {
        // The handler goes before its window, or a later exception would still be reported to an
        // object that is about to be deleted.
        RemoverTratadorExcecao(janela);
        janela->setAttribute(Qt::WA_DeleteOnClose, false);
        janela->hide();
        janela->deleteLater();
      }
      MostrarErro(e.mensagem);
    } catch (...) {
    }
    return nullptr;
  }
}

int32_t ReposicionarJanela() noexcept {
  int32_t resultado = 0;
  // With no window, or when the lambda raises, resultado keeps its 0.
  Proteger([&] {
    if (QWidget* w = Estado().janelaPrincipal.data()) {
      w->hide();
      const bool estavaVisivel = w->isVisible();
      if (auto* f = dynamic_cast<TFormPrincipal*>(w))
        f->MostrarMaximizada();
      else
        w->showMaximized();
      resultado = estavaVisivel ? 1 : 0;
    }
  });
  return resultado;
}

}  // namespace plugin
