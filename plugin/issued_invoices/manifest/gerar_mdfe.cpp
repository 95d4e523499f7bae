/*
 * Translates the dialog's data into one road manifest and sends it. PreencherMDFe clears the
 * component's list, adds a manifest and fills it from the issuer's row, the vehicle and the
 * invoice tree, adding up the totals as it walks the tree. Drivers, municipalities and amounts
 * arrive as display text and are cut at fixed positions, so the texts made elsewhere must keep
 * their layout. GerarMDFe sends only after the filling has finished without an exception.
 */
#include "plugin/issued_invoices/manifest/gerar_mdfe.h"

#include "foundation/codigos_ibge.h"
#include "hostdb/utils.h"
#include "mdfe/manifestos.h"
#include "mdfe/vst_mdfe.h"
#include "rtl/datetime.h"
#include "rtl/exception.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace plugin {

// Decimal comma and thousands points: 1234.5 becomes "1.234,50". ValorDoNo reverses this, so the
// two must change together.
std::string FormatarValorMDFe(double v) { return rtl::FormatFloat("#,###,###,#00.00", v, ',', '.'); }

namespace {

// The amount after the node's label: thousands points dropped, decimal comma.
double ValorDoNo(const TNoMDFe& no, int tamanhoRotulo) {
  // Positions count from 1. For "TOTAL = 1.234,50" and a label of 8, the copy starts at position 9
  // and gives "1.234,50"; without the point it is "1234,50", read as 1234.5.
  const std::string texto = rtl::Utf8Copy(no.texto, tamanhoRotulo + 1);
  return rtl::StrToFloat(rtl::Trim(hostdb::utils::RemoverCaractere(texto, '.')), ',');
}

}  // namespace

void PreencherMDFe(mdfe::TVstMDFe& componente, const TDadosMDFe& d) {
  auto col = [&](const char* nome) { return Coluna(d.emitente, nome); };
  const TVeiculoMDFe& v = d.veiculo;
  mdfe::TManifestos& lista = componente.Manifestos();
  lista.Clear();
  mdfe::TMDFe& m = lista.Add().MDFe();

  mdfe::Tide& ide = m.Ide;
  ide.cUF = foundation::UFParaCodigoUF(col("UF"));
  // The configured environment: a homologation issuer never sends a production manifest.
  ide.tpAmb = componente.Configuracoes().WebServices().Ambiente;
  ide.tpEmit = mdfe::teTranspCargaPropria;
  ide.modelo = "58";
  ide.serie = 1;
  ide.nMDF = d.numero;
  ide.cMDF = d.numero;
  ide.modal = mdfe::moRodoviario;
  ide.dhEmi = rtl::Now();
  ide.procEmi = foundation::peAplicativoContribuinte;
  ide.verProc = hostdb::utils::VersaoArquivo("/proc/self/exe");
  ide.UFIni = col("UF");
  ide.UFFim = d.ufDescarregamento;
  // Compared by digits alone, so a CNPJ written with punctuation equals the same one written
  // without. The result sets the carrier type here and the owner's data further down.
  const bool outroProprietario =
      hostdb::utils::SomenteNumeros(col("CNPJ")) != hostdb::utils::SomenteNumeros(v.cpfCnpjProprietario);
  if (outroProprietario) ide.tpTransp = mdfe::ttTAC;
  auto& carrega = ide.infMunCarrega.New();
  carrega.cMunCarrega = rtl::StrToInt(col("COD_CIDADE"));
  carrega.xMunCarrega = col("CIDADE");
  // The entries follow the order of d.percurso, which must be the order of passage.
  for (const std::string& uf : d.percurso) ide.infPercurso.New().UFPer = uf;

  mdfe::Temit& emit = m.emit;
  emit.CNPJCPF = hostdb::utils::SomenteNumeros(col("CNPJ"));
  emit.IE = hostdb::utils::SomenteNumeros(col("IE"));
  emit.xNome = col("RAZAO");
  emit.xFant = col("FANTASIA");
  mdfe::TenderEmit& end = emit.enderEmit;
  end.xLgr = col("ENDERECO");
  end.nro = col("NUMERO");
  end.xCpl = col("COMPLEMENTO");
  end.xBairro = col("BAIRRO");
  end.cMun = rtl::StrToInt(col("COD_CIDADE"));
  end.xMun = col("CIDADE");
  end.CEP = rtl::StrToIntDef(hostdb::utils::SomenteNumeros(col("CEP")), 0);
  end.UF = col("UF");
  end.fone = col("TELEFONE");
  end.email = col("E_MAIL");

  mdfe::TveicTracao& tracao = m.rodo.veicTracao;
  tracao.cInt = v.codigo;
  tracao.UF = v.ufPlaca;
  // "ABC-1234" goes out as "ABC1234".
  tracao.placa = hostdb::utils::RemoverCaractere(v.placa, '-');
  tracao.tara = v.tara;
  tracao.capKG = v.capacidadeKg;
  tracao.capM3 = v.capacidadeM3;
  // Body and wheel types other than those named here leave the field as the new manifest had it.
  if (v.tipoCarroceria == "BAU") tracao.tpCar = foundation::tcFechada;
  if (v.tipoCarroceria == "ABERTA") tracao.tpCar = foundation::tcAberta;
  if (v.tipoRodado == "TRUCK") tracao.tpRod = foundation::trTruck;

  mdfe::Tprop& prop = tracao.prop;
  prop.tpProp = foundation::tpOutros;
  if (outroProprietario) {
    prop.CNPJCPF = v.cpfCnpjProprietario;
    prop.RNTRC = v.rntrc;
    prop.xNome = v.proprietario;
    prop.IE = v.ieProprietario;
    prop.UF = v.ufProprietario;
    prop.tpProp = foundation::tpTACIndependente;
  }

  for (const std::string& linha : d.condutores) {
    auto& c = tracao.condutor.New();
    // For "CPF | NOME" the CPF takes positions 1 to 11, the separator 12 to 14 and the name starts
    // at 15.
    c.CPF = rtl::Utf8Copy(linha, 1, 11);
    c.xNome = rtl::Trim(rtl::Utf8Copy(linha, 15));
  }

  double valor = 0, peso = 0;
  int quantidade = 0;
  const int codigoUFFim = foundation::UFParaCodigoUF(d.ufDescarregamento);
  for (const TNoMDFe& municipio : d.notas) {
    auto& descarga = m.infDoc.infMunDescarga.New();
    // The code takes positions 1 to 7 and the name starts at 11, after " | ". For 3550308 the
    // division by 100000 below gives 35, the code of SP.
    descarga.cMunDescarga = rtl::StrToInt(rtl::Trim(rtl::Utf8Copy(municipio.texto, 1, 7)));
    descarga.xMunDescarga = rtl::Trim(rtl::Utf8Copy(municipio.texto, 11));
    // The IBGE code opens with the state's: every unloading municipality lies in UFFim.
    if (descarga.cMunDescarga / 100000 != codigoUFFim)
      throw rtl::Exception("O município de descarregamento " + descarga.xMunDescarga + " (" +
                           rtl::IntToStr(descarga.cMunDescarga) + ") não fica na UF de descarregamento " +
                           d.ufDescarregamento + ". Emita um MDF-e por UF de descarregamento.");
    for (const TNoMDFe& nota : municipio.filhos) {
      descarga.infNFe.New().chNFe = nota.texto;
      // The total is read from the first child and the weight from the second. This check keeps
      // the two index accesses below within range.
      if (nota.filhos.size() < 2)
        throw rtl::EConvertError("NF-e " + nota.texto + " sem TOTAL e PESO");
      valor += ValorDoNo(nota.filhos[0], 8);
      peso += ValorDoNo(nota.filhos[1], 7);
      ++quantidade;
    }
  }

  // Counts invoices and not municipalities: two municipalities with three invoices each give 6.
  m.tot.qNFe = quantidade;
  m.tot.vCarga = valor;
  m.tot.cUnid = foundation::uKG;
  m.tot.qCarga = peso;

  std::string complemento;
  for (const std::string& l : d.observacoes) complemento += l + "\r\n";
  m.infAdic.infCpl = complemento;
  m.infAdic.infAdFisco.clear();
}

bool GerarMDFe(mdfe::TVstMDFe& componente, const TDadosMDFe& dados) {
  // An exception here skips Enviar, so a half-filled manifest is never sent by this function.
  PreencherMDFe(componente, dados);
  return componente.Enviar(0, true);
}

}  // namespace plugin
