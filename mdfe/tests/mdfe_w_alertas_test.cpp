// The writer's alerts on a table of bad manifests: each a fixture road
// manifest with one fault, the alert it must raise, and false from GerarXML.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "mdfe/mdfe_w.h"
#include "mdfe_fixtures.h"
#include "mdfe_test_util.h"

namespace mdfe {
namespace {

// Damages one thing at a time in a good road manifest and looks for the expected alert among those
// the writer lists. Each case pairs a function that changes the model with a piece of alert text;
// the piece is searched for, not compared whole, so it may stop short and other alerts may come
// with it. Alertas does the writing and also ties the result of GerarXML to the alert list. Faults
// of this kind still let the writing finish, while the last test covers values that raise an
// exception instead. Each test declares its FusoDosEstados first, so that the clock and zone mode
// hold until it ends.
struct Caso {
  std::string nome;
  std::function<void(TMDFe&)> estragar;
  std::string alerta;
};

// Works on the caller's manifest, which writing may change. When xml is given it receives the text
// even if there were alerts. The EXPECT_EQ fails both for true with alerts and for false without
// one.
std::string Alertas(TMDFe& m, std::string* xml = nullptr) {
  TMDFeW w(m);
  const bool ok = w.GerarXML();
  if (xml) *xml = w.Gerador().ArquivoFormatoXML;
  const std::string texto = w.Gerador().ListaDeAlertas.Text();
  EXPECT_EQ(ok, texto.empty());
  return texto;
}

TEST(AlertasMDFe, EachBadManifestRaisesItsAlert) {
  testing::FusoDosEstados fuso;
  const std::string longo(61, 'A');
  // The wrong CNPJ and CPF numbers keep their length and fail on the check digits, as 52998224700
  // does against the valid 52998224725. The length also picks the alert: 11 digits in CNPJCPF are
  // reported as a CPF, 14 as a CNPJ. In ChaveNFeInvalida, flipping the lowest bit of the last
  // character turns 4 into 5 or 9 into 8, so the key stays numeric and only its check digit is
  // wrong.
  const std::vector<Caso> casos{
      {"RazaoSocialAusente", [](TMDFe& m) { m.emit.xNome.clear(); },
       "ID:#028/xNome(Razão Social ou Nome) - Nenhum valor informado."},
      {"CNPJEmitenteInvalido", [](TMDFe& m) { m.emit.CNPJCPF = "11222333000182"; },
       "ID:#026/CNPJ(CNPJ) - Conteúdo inválido"},
      {"CPFEmitenteInvalido", [](TMDFe& m) { m.emit.CNPJCPF = "52998224700"; },
       "ID:026a/CPF(CPF) - Conteúdo inválido"},
      {"IEComprida", [](TMDFe& m) { m.emit.IE = "123456789012345"; },
       "ID:#027/IE(Inscrição Estadual) - Tamanho maior que o máximo permitido [123456789012345]."},
      {"UFInicioInvalida", [](TMDFe& m) { m.Ide.UFIni = "XX"; },
       "ID:#018/UFIni(Sigla da UF) - Conteúdo inválido."},
      {"CodigoUFInvalido", [](TMDFe& m) { m.Ide.cUF = 99; },
       "ID:#005/cUF(Código do UF (Unidade da Federação)) - Conteúdo inválido."},
      {"MunicipioCarregamentoComprido",
       [longo](TMDFe& m) { m.Ide.infMunCarrega[0].xMunCarrega = longo; },
       "ID:#022/xMunCarrega(Nome do Município de Carregamento) - Tamanho maior que o máximo "
       "permitido"},
      {"MunicipioEmitenteInvalido", [](TMDFe& m) { m.emit.enderEmit.cMun = 3550309; },
       "ID:#035/cMun(Código do Município) - Conteúdo inválido."},
      {"ChaveNFeInvalida",
       [](TMDFe& m) { m.infDoc.infMunDescarga[0].infNFe[0].chNFe.back() ^= 1; },
       "ID:#058/chNFe(Chave de acesso das NF-e referenciadas) - Conteúdo inválido."},
      {"ChaveNFeAusente", [](TMDFe& m) { m.infDoc.infMunDescarga[0].infNFe[0].chNFe.clear(); },
       "ID:#058/chNFe(Chave de acesso das NF-e referenciadas) - Nenhum valor informado."},
      {"PlacaAusente", [](TMDFe& m) { m.rodo.veicTracao.placa.clear(); },
       "ID:#06/placa(Placa do Veículo) - Nenhum valor informado."},
      {"CPFMotoristaCurto", [](TMDFe& m) { m.rodo.veicTracao.condutor[0].CPF = "123"; },
       "ID:#20/CPF(CPF) - Tamanho menor que o mínimo permitido [123]."},
      {"OnzeMotoristas",
       [](TMDFe& m) {
         // Stops at 11, one above the maximum of 10. The cases for trailers (4 against 3) and
         // loading municipalities (51 against 50) work the same way, repeating an entry the
         // fixture already has.
         while (m.rodo.veicTracao.condutor.Count() < 11) m.rodo.veicTracao.condutor.Add() =
             m.rodo.veicTracao.condutor[0];
       },
       "ID:#18/condutor() - Número de ocorrências maior que o máximo permitido - Máximo 10."},
      {"QuatroReboques",
       [](TMDFe& m) {
         while (m.rodo.veicReboque.Count() < 4) m.rodo.veicReboque.Add() = m.rodo.veicReboque[0];
       },
       "ID:#15/veicReboque() - Número de ocorrências maior que o máximo permitido - Máximo 3."},
      {"CinquentaEUmMunicipiosDeCarga",
       [](TMDFe& m) {
         while (m.Ide.infMunCarrega.Count() < 51) m.Ide.infMunCarrega.Add() = m.Ide.infMunCarrega[0];
       },
       "ID:#020/infMunCarrega() - Número de ocorrências maior que o máximo permitido - Máximo 50."},
      {"ProprietarioCNPJInvalido",
       [](TMDFe& m) { m.rodo.veicTracao.prop.CNPJCPF = "11444777000160"; },
       "ID:#11/CNPJ(CNPJ) - Conteúdo inválido"},
      {"ProprietarioUFInvalida", [](TMDFe& m) { m.rodo.veicTracao.prop.UF = "ZZ"; },
       "ID:#16/UF(Sigla da UF) - Conteúdo inválido."},
      {"AutorizadoCPFInvalido", [](TMDFe& m) { m.autXML[1].CNPJCPF = "12345678900"; },
       "ID:#142/CPF(CPF) - Conteúdo inválido"},
      {"SeguradoraCNPJInvalido", [](TMDFe& m) { m.seg[0].CNPJ = "11444777000199"; },
       "ID:#125/CNPJ(CNPJ(MF)) - Conteúdo inválido"},
      {"EmailResponsavelCurto", [](TMDFe& m) { m.infRespTec.email = "a@b"; },
       "ID:#084/email(Endereço de Email) - Tamanho menor que o mínimo permitido [a@b]."},
      {"ObservacaoComprida", [](TMDFe& m) { m.infAdic.infCpl = std::string(2001, 'x'); },
       "ID:#080/infCpl(Informações complementares de interesse do contribuinte) - Tamanho maior"},
      {"RNTRCCurto", [](TMDFe& m) { m.rodo.infANTT.RNTRC = "1234"; },
       "ID:#02/RNTRC(Registro Nacional de Transportadores Rodoviários de Carga) - Tamanho menor"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // A new manifest for each case, so that one fault does not carry over into the next.
    TMDFe m = testing::MDFeRodoviario();
    c.estragar(m);
    const std::string alertas = Alertas(m);
    // On failure the whole alert list is printed, which shows what the writer reported instead.
    EXPECT_NE(alertas.find(c.alerta), std::string::npos) << alertas;
  }
}

TEST(AlertasMDFe, AGoodManifestRaisesNoneAndAnEmptyVersionIsThisProgramsOwn) {
  testing::FusoDosEstados fuso;
  for (const auto& f : testing::Fixturas()) {
    TMDFe m = f.Criar();
    m.Ide.verProc.clear();
    std::string xml;
    // An empty text also means that GerarXML returned true, since Alertas checks the two together.
    EXPECT_EQ(Alertas(m, &xml), "") << f.nome;
    EXPECT_NE(xml.find(std::string("<verProc>") + kVersaoProcesso + "</verProc>"), std::string::npos);
  }
  // The constant goes into verProc whenever the manifest gives no version, so its own length is
  // held to 1 to 20 characters.
  const std::string versao = kVersaoProcesso;
  EXPECT_GE(versao.size(), 1u);
  EXPECT_LE(versao.size(), 20u);
}

TEST(AlertasMDFe, ABadModelOrNumericCodeRaisesAndLeavesNoOutput) {
  testing::FusoDosEstados fuso;
  TMDFe m = testing::MDFeRodoviario();
  // A model that is not a number fails in its conversion and raises, with no alert to collect.
  m.Ide.modelo = "5x";
  TMDFeW w(m);
  EXPECT_THROW(w.GerarXML(), rtl::EConvertError);
  // The output must be empty, so that a caller who catches the exception cannot take a
  // half-written manifest for a whole one.
  EXPECT_EQ(w.Gerador().ArquivoFormatoXML, "");
  // The model is mended first, so that the negative code is what raises. The writer works on m
  // itself and sees both changes, and it must be usable again after an exception. A code of 0
  // would not raise: it asks for a random one.
  m.Ide.modelo = "58";
  m.Ide.cMDF = -3;
  EXPECT_THROW(w.GerarXML(), rtl::Exception);
  EXPECT_EQ(w.Gerador().ArquivoFormatoXML, "");
}

}  // namespace
}  // namespace mdfe
