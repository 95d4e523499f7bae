/*
 * Adds one invoice at a time to a running set of sub-totals and turns the finished set into the
 * notice's text. SomarSubTotais never resets the accumulator, so a caller starts with a fresh one
 * and passes it for each invoice. The groupings are independent, and one item can count in several
 * of them.
 */
#include "plugin/issued_invoices/reports/sub_totais.h"

#include <vector>

#include "nfe/model/nfe_class.h"
#include "plugin/issued_invoices/nfe_emitidas.h"
#include "rtl/text.h"

namespace plugin::reports {

namespace {

// Matched literally in the invoice's additional information; a different spelling or letter case
// leaves the 00/6102 sums untouched.
constexpr const char* kObsCredito = "OBS:ICMS DESTACADO PARA FINS DE CREDITO DO ADQUIRENTE";

bool Contem(const std::string& s, const char* parte) { return s.find(parte) != std::string::npos; }

std::string Valor(rtl::Currency v) { return FormatarValorNFe(v.ToDouble()); }

}  // namespace

void SomarSubTotais(const nfe::TNFe& nota, const std::string& ufDestino, const std::string& pessoa,
                    const TLinhaProduto& linhaProduto, TSubTotais& t) {
  const bool credito = Contem(nota.InfAdic.infCpl, kObsCredito);
  for (int i = 0; i < nota.Det.Count(); ++i) {
    const nfe::TDetCollectionItem& d = nota.Det[i];
    const nfe::TImposto& imp = d.Imposto;
    // Items with other PIS codes enter neither base nor product value.
    if (imp.PIS.CST == foundation::pis01) {
      t.basePis01 += imp.PIS.vBC;
      t.valorProduto01 += d.Prod.vProd;
    } else if (imp.PIS.CST == foundation::pis04) {
      t.basePis04 += imp.PIS.vBC;
      t.valorProduto04 += d.Prod.vProd;
    }
    const std::string filo = linhaProduto(d.Prod.cProd);
    // The sales groups count the item with its IPI, while valorProduto and base606102 take the
    // product value alone.
    const rtl::Currency valor = imp.IPI.vIPI + d.Prod.vProd;
    if (d.Prod.CFOP == "5405" && imp.ICMS.orig == foundation::oeEstrangeiraImportacaoDireta) {
      // "PNEU" is tested first, so a name holding both words counts as a tyre.
      if (Contem(d.Prod.xProd, "PNEU"))
        t.pneus += valor;
      else if (Contem(d.Prod.xProd, "CAMARA"))
        t.camaras += valor;
      else
        t.pecas += valor;
    }
    if (d.Prod.CFOP == "6102" && imp.ICMS.CST == foundation::cst00 && credito) {
      t.venda606102 += valor;
      t.base606102 += d.Prod.vProd;
      t.icms606102 += imp.ICMS.vICMS;
    }
    // Placed after the PIS, 5405 and 6102 sums, which do not depend on the customer kind; an
    // unknown kind skips just the group below.
    if (pessoa != "F" && pessoa != "J") continue;
    rtl::Currency* grupo = (filo == "B" || filo == "K") ? t.bicicletas : t.motos;
    // The state gives 0 or 2 and the customer kind adds 0 or 1: destination "PB" with "J" gives 2
    // + 1 = 3, outside the state with CNPJ.
    grupo[(ufDestino == "RN" ? 0 : 2) + (pessoa == "J" ? 1 : 0)] += valor;
  }
}

std::string TextoSubTotais(const TSubTotais& t) {
  // Same order as the indexes that SomarSubTotais computes; changing one side alone would mislabel
  // the figures.
  const char* const rotulos[4] = {"Dentro UF(CPF): ", "Dentro UF(CNPJ): ", "Fora UF(CPF): ", "Fora UF(CNPJ): "};
  const std::string tracos = "----------------------------";
  std::vector<std::string> l{"BICICLETAS:"};
  for (int i = 0; i < 4; ++i) l.push_back(rotulos[i] + Valor(t.bicicletas[i]));
  l.push_back(tracos);
  l.push_back("MOTOS:");
  for (int i = 0; i < 4; ++i) l.push_back(rotulos[i] + Valor(t.motos[i]));
  l.push_back("");
  l.push_back(tracos);
  l.push_back("Base PIS/COFINS 01: " + Valor(t.basePis01));
  l.push_back("Base PIS/COFINS 04: " + Valor(t.basePis04));
  l.push_back("Valor Produto 01: " + Valor(t.valorProduto01));
  l.push_back("Valor Produto 04: " + Valor(t.valorProduto04));
  l.push_back(tracos);
  l.push_back("Venda 60/6404 como 00/6102: " + Valor(t.venda606102));
  l.push_back("Base de Cálculo 60/6404 como 00/6102: " + Valor(t.base606102));
  l.push_back("ICMS 60/6404 como 00/6102: " + Valor(t.icms606102));
  l.push_back(tracos);
  l.push_back("Vendas Internas (Importados): " + Valor(t.pneus + t.camaras + t.pecas));
  l.push_back("   PNEUS: " + Valor(t.pneus));
  l.push_back("  CAMARA: " + Valor(t.camaras));
  l.push_back("   PEÇAS: " + Valor(t.pecas));
  return rtl::Join(l, "\r");
}

}  // namespace plugin::reports
