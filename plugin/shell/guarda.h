#pragma once
// The one guard around every export and every window handler: an exception
// never crosses into the host or into Qt's event loop; it reaches the
// application-wide exception handler instead.
#include <exception>
#include <functional>
#include <string>
#include <utility>

namespace plugin {

// What the handler is told of an exception.
struct TExcecao {
  std::string classe;    // "EConvertError", "EVstNFeException" ...
  std::string mensagem;
};
TExcecao DescreverExcecao(std::exception_ptr e);

using TTratadorExcecao = std::function<void(const TExcecao&)>;

// Installs the application's exception handler on behalf of `dono` (the main
// window); a later installation replaces it. RemoverTratadorExcecao(dono)
// removes it only when it is still `dono`'s.
void InstalarTratadorExcecao(const void* dono, TTratadorExcecao tratador);
void RemoverTratadorExcecao(const void* dono);

// Hands the exception to the installed handler, or shows its message in an
// information box when none is installed. Never raises.
void ReportarExcecao(std::exception_ptr e) noexcept;

template <class F>
void Proteger(F&& f) noexcept {
  try {
    std::forward<F>(f)();
  } catch (...) {
    ReportarExcecao(std::current_exception());
  }
}

// A handler for a Qt signal or event, run inside the guard.
template <class F>
auto Protegido(F f) {
  return [f = std::move(f)]() mutable noexcept { Proteger(f); };
}

}  // namespace plugin
