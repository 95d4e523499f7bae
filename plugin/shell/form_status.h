#pragma once
// "Status do Processo": the one small window that tells the current step of a
// document component while it talks to the tax authority.
#include <QWidget>

class QLabel;

namespace dfe {
class TVstDFe;
}

namespace plugin {

class TFormStatus : public QWidget {
public:
  TFormStatus();
  QLabel* lblStatus = nullptr;
};

enum class TTipoComponente { NFe, MDFe, Outro };

// The text a status value shows, or nullptr when the value shows nothing.
const char* TextoStatusNFe(int status);
const char* TextoStatusMDFe(int status);

// The status-change handler of every document component: idle (0) hides the
// window, a status with a text shows it (created at the first one); then the
// pending paint and timer events run. User input stays queued: this is the
// one place that lets events through while a web-service call blocks.
void StatusDFe(TTipoComponente tipo, int status);

// OnStatusChange of every document component: the NF-e table for an NF-e
// component, the MDF-e table for an MDF-e one; any other sender only gets
// the event processing.
void StatusDFe(dfe::TVstDFe* sender);

// The window once created, else nullptr.
TFormStatus* FormStatus();
// The window the status window is centred on (the plug-in's main window).
void SetJanelaPrincipalStatus(QWidget* janela);

}  // namespace plugin
