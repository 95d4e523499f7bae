// vst-host: the host application's stand-in that loads the plug-in.
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <stdexcept>

#include "host_app.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName(QStringLiteral("Zendro.Net"));
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  host::TOpcoesHost opcoes;
  try {
    // A throw from either step ends the program with code 2 before a window exists, while a
    // plug-in that fails to load gives 1, so a script can tell the two apart.
    opcoes = host::LerOpcoes(args);
    host::PrepararPastaHost(opcoes);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vst-host: %s\n", e.what());
    return 2;
  }
  host::TJanelaHost janela(opcoes);
  if (!janela.Carregar()) {
    std::fprintf(stderr, "vst-host: %s\n", janela.Erro().c_str());
    return 1;
  }
  janela.show();
  if (opcoes.abrir) janela.AbrirPlugin();
  // A negative sairApos sets no timer; 0 closes the window as soon as the event loop runs.
  if (opcoes.sairApos >= 0) QTimer::singleShot(opcoes.sairApos, &janela, [&] { janela.close(); });
  return app.exec();
}
