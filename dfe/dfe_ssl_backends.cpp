/*
 * Keeps the factories of the three back-end families in maps that share one mutex. The public
 * functions first go through Registro, which has the built-in back-ends registered on first use,
 * then pass the right map to Trocar or Buscar. Those two take the lock themselves, so it must not
 * be held during Registro: the built-in registrations come back through the same public functions.
 */
#include "dfe/dfe_ssl_backends.h"

#include <map>
#include <mutex>

namespace dfe {

namespace {

struct TRegistro {
  std::mutex m;
  std::map<TSSLCryptLib, TFabricaSSLCrypt> crypt;
  std::map<TSSLHttpLib, TFabricaSSLHttp> http;
  std::map<TSSLXmlSignLib, TFabricaSSLXmlSign> xmlSign;
};

TRegistro& Dados() {
  static TRegistro r;
  return r;
}

// True on the thread that is running RegistrarBackEndsDoSistema.
thread_local bool tlRegistrandoSistema = false;

// The built-in back-ends register before anything else, so a later
// registration (a test double) is never overwritten by them.
TRegistro& Registro() {
  static std::once_flag inicializado;
  // Registrations made inside the call re-enter here; without the thread flag they would wait on
  // the call_once that is running them.
  if (!tlRegistrandoSistema) {
    std::call_once(inicializado, [] {
      tlRegistrandoSistema = true;
      try {
        RegistrarBackEndsDoSistema();
      } catch (...) {
        // An exception leaves the once_flag unset, so this thread must drop its mark too or its
        // next call would skip the retry.
        tlRegistrandoSistema = false;
        throw;
      }
      tlRegistrandoSistema = false;
    });
  }
  return Dados();
}

template <class Mapa, class K, class F>
F Trocar(Mapa& mapa, std::mutex& m, K kind, F fabrica) {
  std::lock_guard<std::mutex> g(m);
  F anterior;
  auto it = mapa.find(kind);
  if (it != mapa.end()) {
    anterior = std::move(it->second);
    mapa.erase(it);
  }
  // emplace never overwrites, hence the erase above; an empty fabrica just removes the kind.
  if (fabrica) mapa.emplace(kind, std::move(fabrica));
  return anterior;
}

template <class Mapa, class K>
typename Mapa::mapped_type Buscar(Mapa& mapa, std::mutex& m, K kind) {
  std::lock_guard<std::mutex> g(m);
  auto it = mapa.find(kind);
  // Returns a copy, so the caller can run the factory without the lock, even after it has been
  // replaced.
  return it == mapa.end() ? typename Mapa::mapped_type() : it->second;
}

}  // namespace

TFabricaSSLCrypt RegistrarSSLCrypt(TSSLCryptLib kind, TFabricaSSLCrypt fabrica) {
  TRegistro& r = Registro();
  return Trocar(r.crypt, r.m, kind, std::move(fabrica));
}
TFabricaSSLHttp RegistrarSSLHttp(TSSLHttpLib kind, TFabricaSSLHttp fabrica) {
  TRegistro& r = Registro();
  return Trocar(r.http, r.m, kind, std::move(fabrica));
}
TFabricaSSLXmlSign RegistrarSSLXmlSign(TSSLXmlSignLib kind, TFabricaSSLXmlSign fabrica) {
  TRegistro& r = Registro();
  return Trocar(r.xmlSign, r.m, kind, std::move(fabrica));
}

TFabricaSSLCrypt FabricaSSLCrypt(TSSLCryptLib kind) {
  TRegistro& r = Registro();
  return Buscar(r.crypt, r.m, kind);
}
TFabricaSSLHttp FabricaSSLHttp(TSSLHttpLib kind) {
  TRegistro& r = Registro();
  return Buscar(r.http, r.m, kind);
}
TFabricaSSLXmlSign FabricaSSLXmlSign(TSSLXmlSignLib kind) {
  TRegistro& r = Registro();
  return Buscar(r.xmlSign, r.m, kind);
}

}  // namespace dfe
