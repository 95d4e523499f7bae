/*
 * Turns one filled TDadosCache into four data sets built in memory, each saved as its own file.
 * They are saved one after another with nothing undone, so an exception midway leaves the earlier
 * files new and the later ones as they were.
 */
#include "cache_host.h"

#include "rtl/data_set.h"
#include "rtl/exception.h"
#include "rtl/files.h"

namespace host {

void GravarCaches(const TDadosCache& dados) {
  // Joined without a separator, so HostFolder() has to end in one.
  const std::string pasta = rtl::HostFolder() + "TempData/";
  if (!rtl::ForceDirectories(pasta)) throw rtl::EInOutError("Não foi possível criar a pasta " + pasta);

  rtl::TClientDataSet data;
  data.FieldDefs().Add("CURRENT_DATE", rtl::ftDate);
  data.CreateDataSet();
  data.Append();
  data.FieldByName("CURRENT_DATE").SetAsDateTime(dados.dataServidor);
  data.Post();
  data.SaveToFile(pasta + "seg00.data");

  rtl::TClientDataSet vendedores;
  vendedores.FieldDefs().Add("CODIGO", rtl::ftInteger);
  vendedores.FieldDefs().Add("NOME", rtl::ftString, 60);
  vendedores.CreateDataSet();
  // Values go in by position, so their order must match the FieldDefs above.
  for (const TVendedor& v : dados.vendedores) vendedores.AppendRecord({v.codigo, v.nome});
  vendedores.SaveToFile(pasta + "seg04.data");

  rtl::TClientDataSet email;
  email.FieldDefs().Add("e_mail_nfe", rtl::ftString, 100);
  email.CreateDataSet();
  email.AppendRecord({dados.emailNFe});
  email.SaveToFile(pasta + "seg06.data");

  rtl::TClientDataSet centros;
  centros.FieldDefs().Add("NOME", rtl::ftString, 40);
  centros.FieldDefs().Add("DB", rtl::ftString, 255);
  centros.CreateDataSet();
  for (const TCentro& c : dados.centros) centros.AppendRecord({c.nome, c.banco});
  centros.SaveToFile(pasta + "seg07.data");
}

}  // namespace host
