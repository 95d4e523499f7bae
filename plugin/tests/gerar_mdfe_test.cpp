// The road manifest filled from the dialog's values and the issuer's row,
// the status word of the manifest row, and the event lot number.
#include <gtest/gtest.h>

#include <string>

#include "mdfe/manifestos.h"
#include "mdfe/vst_mdfe.h"
#include "plugin/issued_invoices/manifest/gerar_mdfe.h"
#include "plugin/issued_manifests/pagina_mdfe.h"
#include "plugin/services/lote_evento.h"
#include "plugin/services/salvar_mdfe.h"
#include "rtl/datetime.h"
#include "rtl/exception.h"

namespace {

using plugin::TNoMDFe;

// Builds an invoice node as the dialog's tree holds it: the key as text, with the total and the
// weight as child texts. The order matters, since a test below reaches the weight as the second
// child.
TNoMDFe Nota(const std::string& chave, double total, double peso) {
  return {chave, {{"TOTAL = " + plugin::FormatarValorMDFe(total), {}}, {"PESO = " + plugin::FormatarValorMDFe(peso), {}}}};
}

// Holds a complete and valid set of dialog values. Each test changes only the part it is about and
// fills the manifest again.
class GerarMDFeTest : public ::testing::Test {
protected:
  GerarMDFeTest() {
    mdfe_.Configuracoes().WebServices().Ambiente = foundation::taHomologacao;
    d_.numero = 11;
    // CNPJ, IE and CEP carry their punctuation here so that the tests can see it removed in the
    // manifest.
    d_.emitente = {{"UF", "RN"},          {"CNPJ", "11.222.333/0001-81"}, {"IE", "20.000.001-2"},
                   {"RAZAO", "DEMO LTDA"}, {"FANTASIA", "DEMO"},            {"ENDERECO", "AV. SALGADO FILHO"},
                   {"NUMERO", "1500"},     {"COMPLEMENTO", "LOJA 2"},       {"BAIRRO", "LAGOA NOVA"},
                   {"COD_CIDADE", "2408102"}, {"CIDADE", "Natal"},          {"CEP", "59000-000"},
                   {"TELEFONE", "8432000000"}, {"E_MAIL", "fiscal@demo.example"}};
    d_.veiculo.codigo = "2";
    d_.veiculo.placa = "QGH-4C56";
    d_.veiculo.ufPlaca = "PB";
    d_.veiculo.tara = 3200;
    d_.veiculo.capacidadeKg = 5000;
    d_.veiculo.capacidadeM3 = 25;
    d_.veiculo.tipoRodado = "TRUCK";
    d_.veiculo.tipoCarroceria = "ABERTA";
    d_.veiculo.rntrc = "12345678";
    d_.veiculo.proprietario = "TRANSPORTES SERTÃO LTDA";
    d_.veiculo.ufProprietario = "PB";
    // Differs from the issuer's CNPJ, which makes the vehicle a third party's and brings the
    // owner's data into the manifest.
    d_.veiculo.cpfCnpjProprietario = "98.765.432/0001-98";
    d_.veiculo.ieProprietario = "160000025";
    d_.ufDescarregamento = "RN";
    // A driver is one text, the CPF and the name parted by a bar. The second ends in a space, to
    // be trimmed.
    d_.condutores = {"52998224725 | JOSÉ CARLOS MOTORISTA", "12345678909 | ANTÔNIO FRETEIRO "};
    d_.percurso = {"PB", "PE"};
    // Two municipalities with three invoices between them, so that a count of one cannot pass for
    // a count of the other.
    d_.notas = {{"2408102 | Natal",
                 {Nota("24030511222333000181550010000003011000003011", 1200000.50, 1500.5),
                  Nota("24030511222333000181550010000003021000003026", 100, 10)}},
                {"2408003 | Mossoró", {Nota("24030511222333000181550010000003041000003041", 50.25, 2)}}};
    d_.observacoes = {"PRIMEIRA LINHA", "SEGUNDA"};
  }

  // Filling again replaces the manifest instead of adding one, hence the count of 1 after each
  // call. The reference points into mdfe_, so do not use it after the next fill.
  mdfe::TMDFe& Preencher() {
    plugin::PreencherMDFe(mdfe_, d_);
    EXPECT_EQ(mdfe_.Manifestos().Count(), 1);
    return mdfe_.Manifestos()[0].MDFe();
  }

  // Declared before mdfe_, so the time is already fixed when the component is built and stays so
  // until it is destroyed.
  rtl::ScopedClock relogio_{std::make_shared<rtl::FixedClock>(rtl::EncodeDateTime(2025, 3, 10, 6, 0, 0), -180)};
  mdfe::TVstMDFe mdfe_;
  plugin::TDadosMDFe d_;
};

TEST_F(GerarMDFeTest, FillsTheRoadManifestFromTheDialogAndTheIssuer) {
  const mdfe::TMDFe& m = Preencher();
  const mdfe::Tide& ide = m.Ide;
  EXPECT_EQ(ide.cUF, 24);
  EXPECT_EQ(ide.tpAmb, foundation::taHomologacao);  // the configured environment, not always production
  EXPECT_EQ(ide.tpEmit, mdfe::teTranspCargaPropria);
  EXPECT_EQ(ide.modelo, "58");
  EXPECT_EQ(ide.serie, 1);
  EXPECT_EQ(ide.nMDF, 11);
  EXPECT_EQ(ide.cMDF, 11);
  EXPECT_EQ(ide.modal, mdfe::moRodoviario);
  EXPECT_EQ(ide.dhEmi, rtl::EncodeDateTime(2025, 3, 10, 6, 0, 0));
  EXPECT_EQ(ide.UFIni, "RN");
  EXPECT_EQ(ide.UFFim, "RN");
  EXPECT_EQ(ide.tpTransp, mdfe::ttTAC);
  // The loading place is the issuer's own municipality; the dialog's values offer no other.
  ASSERT_EQ(ide.infMunCarrega.Count(), 1);
  EXPECT_EQ(ide.infMunCarrega[0].cMunCarrega, 2408102);
  EXPECT_EQ(ide.infMunCarrega[0].xMunCarrega, "Natal");
  ASSERT_EQ(ide.infPercurso.Count(), 2);
  EXPECT_EQ(ide.infPercurso[1].UFPer, "PE");

  // The issuer's numbers are reduced to digits, while the owner's CNPJ further down keeps its
  // punctuation.
  EXPECT_EQ(m.emit.CNPJCPF, "11222333000181");
  EXPECT_EQ(m.emit.IE, "200000012");
  EXPECT_EQ(m.emit.enderEmit.CEP, 59000000);
  EXPECT_EQ(m.emit.enderEmit.cMun, 2408102);
  EXPECT_EQ(m.emit.enderEmit.email, "fiscal@demo.example");

  const mdfe::TveicTracao& v = m.rodo.veicTracao;
  EXPECT_EQ(v.cInt, "2");
  EXPECT_EQ(v.placa, "QGH4C56");
  EXPECT_EQ(v.UF, "PB");
  EXPECT_EQ(v.tara, 3200);
  EXPECT_EQ(v.capKG, 5000);
  EXPECT_EQ(v.capM3, 25);
  EXPECT_EQ(v.tpRod, foundation::trTruck);
  EXPECT_EQ(v.tpCar, foundation::tcAberta);
  EXPECT_EQ(v.RENAVAM, "");
  EXPECT_EQ(v.prop.CNPJCPF, "98.765.432/0001-98");  // unchanged
  EXPECT_EQ(v.prop.RNTRC, "12345678");
  EXPECT_EQ(v.prop.xNome, "TRANSPORTES SERTÃO LTDA");
  EXPECT_EQ(v.prop.tpProp, foundation::tpTACIndependente);
  ASSERT_EQ(v.condutor.Count(), 2);
  EXPECT_EQ(v.condutor[0].CPF, "52998224725");
  EXPECT_EQ(v.condutor[0].xNome, "JOSÉ CARLOS MOTORISTA");
  EXPECT_EQ(v.condutor[1].xNome, "ANTÔNIO FRETEIRO");

  const auto& descargas = m.infDoc.infMunDescarga;
  ASSERT_EQ(descargas.Count(), 2);
  // The code and the name come from the text "2408102 | Natal", split at the bar.
  EXPECT_EQ(descargas[0].cMunDescarga, 2408102);
  EXPECT_EQ(descargas[0].infNFe.Count(), 2);
  EXPECT_EQ(descargas[0].infNFe[1].chNFe, "24030511222333000181550010000003021000003026");
  EXPECT_EQ(descargas[1].xMunDescarga, "Mossoró");
  EXPECT_EQ(m.tot.qNFe, 3);  // invoices, not municipalities
  // 1200000.50 + 100 + 50.25 = 1200150.75, and for the weight 1500.5 + 10 + 2 = 1512.5. Both are
  // read back from the texts of the nodes.
  EXPECT_EQ(m.tot.vCarga, rtl::Currency::Parse("1200150.75"));
  EXPECT_EQ(m.tot.qCarga, rtl::Currency::Parse("1512.5"));
  EXPECT_EQ(m.tot.cUnid, foundation::uKG);
  // Each line gets its own line break, the last one included.
  EXPECT_EQ(m.infAdic.infCpl, "PRIMEIRA LINHA\r\nSEGUNDA\r\n");
}

TEST_F(GerarMDFeTest, TheIssuersOwnVehicleAndTheExactVehicleTypes) {
  // The issuer's CNPJ without punctuation, while the issuer's row has it with dots and slash: the
  // two must still be taken as the same company.
  d_.veiculo.cpfCnpjProprietario = "11222333000181";
  // Vehicle types are matched by exact case, so "truck" and "bau" match nothing.
  d_.veiculo.tipoRodado = "truck";
  d_.veiculo.tipoCarroceria = "bau";
  d_.percurso.clear();
  const mdfe::TMDFe& m = Preencher();
  // Compared with a newly made manifest instead of a fixed value, which states that the field was
  // left untouched.
  EXPECT_EQ(m.Ide.tpTransp, mdfe::TMDFe().Ide.tpTransp);
  EXPECT_EQ(m.Ide.infPercurso.Count(), 0);
  const mdfe::Tprop& p = m.rodo.veicTracao.prop;
  EXPECT_EQ(p.tpProp, foundation::tpOutros);
  // The five texts are joined so that one comparison shows all of them empty.
  EXPECT_EQ(p.CNPJCPF + p.RNTRC + p.xNome + p.IE + p.UF, "");
  EXPECT_EQ(m.rodo.veicTracao.tpRod, mdfe::TMDFe().rodo.veicTracao.tpRod);
  EXPECT_EQ(m.rodo.veicTracao.tpCar, mdfe::TMDFe().rodo.veicTracao.tpCar);

  d_.veiculo.tipoCarroceria = "BAU";
  EXPECT_EQ(Preencher().rodo.veicTracao.tpCar, foundation::tcFechada);
}

TEST_F(GerarMDFeTest, AValueThatDoesNotConvertStopsBeforeSending) {
  // The weight of the invoice in the second municipality, so the failure comes after other nodes
  // have been converted.
  d_.notas[1].filhos[0].filhos[1].texto = "PESO = dois";
  EXPECT_THROW(plugin::PreencherMDFe(mdfe_, d_), rtl::EConvertError);
  // The third character is the letter O, not a zero, so the municipality's code is no number.
  d_.notas = {{"24O8102 | Natal", {}}};
  EXPECT_THROW(plugin::GerarMDFe(mdfe_, d_), rtl::EConvertError);
  EXPECT_EQ(mdfe_.Manifestos().Count(), 1);  // half-filled, not sent
}

// One manifest unloads in one state: a municipality of another state stops the manifest before it is signed.
TEST_F(GerarMDFeTest, AnUnloadingMunicipalityOutsideTheFinalStateIsRefused) {
  // The first two digits of a municipality's code give its state: 23 is CE, while the manifest
  // ends in RN, which is 24.
  d_.notas.push_back({"2304400 | Fortaleza", {Nota("23030511222333000181550010000003051000003051", 10, 1)}});
  // Caught by hand because the message is checked too: it must name the municipality, its code and
  // the state.
  try {
    plugin::GerarMDFe(mdfe_, d_);
    ADD_FAILURE() << "nothing raised";
  } catch (const rtl::Exception& e) {
    EXPECT_STREQ(e.what(),
                 "O município de descarregamento Fortaleza (2304400) não fica na UF de descarregamento RN. Emita um "
                 "MDF-e por UF de descarregamento.");
  }
}

TEST_F(GerarMDFeTest, TheClosingOffersTheMunicipalitiesOfTheFinalState) {
  // A manifest of an older file that unloads outside its final state as well.
  mdfe::TMDFe& m = Preencher();
  // Added straight to the filled manifest, past the check made on generation. Its code starts with
  // 25, so the list for RN must leave it out.
  auto& fora = m.infDoc.infMunDescarga.New();
  fora.cMunDescarga = 2507507;
  fora.xMunDescarga = "João Pessoa";
  EXPECT_EQ(plugin::MunicipiosEncerramento(m), (std::vector<std::string>{"2408102 | Natal", "2408003 | Mossoró"}));
  // The codes start with 24, 24 and 25 and CE is 23, so nothing is left to offer.
  m.Ide.UFFim = "CE";
  EXPECT_TRUE(plugin::MunicipiosEncerramento(m).empty());
}

// The fourth text holds both the authorisation and the closing, and the later word decides. A text
// without a known word, or an empty one, gives OUTRO.
TEST(StatusMDFeTest, TheLastMatchingWordWins) {
  const std::pair<const char*, const char*> casos[] = {
      {"Autorizado o uso do MDF-e", "AUTORIZADO"},
      {"Rejeicao: Duplicidade de MDF-e", "REJEITADO"},
      {"Cancelamento de MDF-e homologado", "CANCELADO"},
      {"MDF-e autorizado; Encerramento de MDF-e homologado", "ENCERRADO"},
      {"Lote em processamento", "OUTRO"},
      {"", "OUTRO"},
  };
  for (const auto& [motivo, status] : casos) EXPECT_EQ(plugin::StatusMDFe(motivo), status) << motivo;
}

TEST(LoteEventoTest, TenDigitsOfTheLocalDateAndTime) {
  // Year, month, day, hour and minute take two digits each: 26 03 05 14 07. The 59 seconds are
  // dropped, so two events in the same minute get the same number. The value is above 2147483647
  // and does not fit a signed 32-bit integer.
  EXPECT_EQ(plugin::LoteEvento(rtl::EncodeDateTime(2026, 3, 5, 14, 7, 59)), 2603051407);
  EXPECT_EQ(plugin::LoteEvento(rtl::EncodeDateTime(2030, 12, 31, 23, 59, 0)), 3012312359);
}

}  // namespace
