#pragma once
// The cache files the host keeps in TempData for the plug-in: the server
// date (seg00), the salesmen (seg04), the address for XML requests that the
// invoices' additional text gives (seg06) and the distribution centres (seg07).
#include <string>
#include <utility>
#include <vector>

#include "rtl/datetime.h"

namespace host {

struct TCentro {
  std::string nome;
  std::string banco;  // the centre's database path
};

struct TVendedor {
  int codigo = 0;
  std::string nome;
};

struct TDadosCache {
  rtl::TDateTime dataServidor = 0;
  std::vector<TVendedor> vendedores;
  std::string emailNFe;
  std::vector<TCentro> centros;
};

// Writes the four files into <host folder>/TempData (created when missing).
// Raises rtl::EInOutError when a file cannot be written.
void GravarCaches(const TDadosCache& dados);

}  // namespace host
