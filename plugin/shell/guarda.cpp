/*
 * Turns a caught exception into a type name and a message and passes it to the one installed
 * handler, or to MostrarErro when there is none. Installing replaces the former handler, and the
 * owner pointer decides who may remove it.
 */
#include "plugin/shell/guarda.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "plugin/shell/prompter.h"
#include "rtl/exception.h"

namespace plugin {

namespace {

struct TTratadorInstalado {
  const void* dono = nullptr;
  TTratadorExcecao tratador;
};

TTratadorInstalado& Instalado() {
  static TTratadorInstalado t;
  return t;
}

// Gives the readable type name without its namespace: std::runtime_error becomes "runtime_error".
// The demangled text is allocated with malloc, hence std::free; if demangling fails, the raw name
// is used.
std::string NomeDoTipo(const std::type_info& tipo) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> nome(
      abi::__cxa_demangle(tipo.name(), nullptr, nullptr, &status), std::free);
  std::string s = status == 0 && nome ? nome.get() : tipo.name();
  if (const auto p = s.rfind("::"); p != std::string::npos) s.erase(0, p + 2);
  return s;
}

}  // namespace

// Rethrows to recover the type, so e must not be null.
TExcecao DescreverExcecao(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const rtl::Exception& x) {
    return {x.ClassName(), x.Message()};
  } catch (const std::exception& x) {
    return {NomeDoTipo(typeid(x)), x.what()};
  } catch (...) {
    const std::type_info* t = abi::__cxa_current_exception_type();
    return {t ? NomeDoTipo(*t) : "Exception", "Exceção desconhecida"};
  }
}

void InstalarTratadorExcecao(const void* dono, TTratadorExcecao tratador) {
  Instalado() = {dono, std::move(tratador)};
}

void RemoverTratadorExcecao(const void* dono) {
  // Only the current owner can clear the handler, so a window that closes late leaves its
  // successor's in place.
  if (Instalado().dono == dono) Instalado() = {};
}

void ReportarExcecao(std::exception_ptr e) noexcept {
  try {
    const TExcecao x = DescreverExcecao(e);
    // A copy: the handler may replace itself (a window closing in it).
    TTratadorExcecao tratador = Instalado().tratador;
    if (tratador)
      tratador(x);
    else
      MostrarErro(x.mensagem);
  } catch (...) {
    // The handler failed as well: nothing more can be reported.
  }
}

}  // namespace plugin
