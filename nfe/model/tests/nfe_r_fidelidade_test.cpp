// The reader gives the values that the parsed document holds: a wrapped or
// disguised copy of a real processed invoice reads exactly as the plain one,
// and a text that XML forbids is refused.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "nfe/model/nfe_r.h"
#include "nfe/model/nfe_w.h"
#include "nfe_builder.h"
#include "nfe_fixtures.h"
#include "nfe_w_test_util.h"
#include "rtl/exception.h"
#include "rtl/numbers.h"

namespace nfe {
namespace {

using ::testing::HasSubstr;

// Starts from the single processed invoice that Processada builds and TNFeW writes. A test cuts a
// field's text out with Conteudo, swaps it through Trocar, reads the altered document and compares
// the model, or the text written from it, with what was expected. Both helpers act on the first
// match, so the edits depend on the order and exact spelling of the tags the writer emits.
class TNFeRFidelidade : public testing::EscritorNFeTeste {
protected:
  // The model comes by non-const reference because writing changes it: GerarXML rebuilds
  // infNFe.ID.
  static std::string Escrever(TNFe& nfe) {
    TNFeW w(nfe);
    w.GerarXML();
    return w.Gerador().ArquivoFormatoXML;
  }

  static TNFe Ler(const std::string& xml) {
    TNFe nfe;
    TNFeR r(nfe);
    r.Leitor().Arquivo = xml;
    r.LerXML();
    EXPECT_EQ(r.Leitor().Arquivo, xml);  // the caller's text is left as given
    return nfe;
  }

  static std::string Processada() {
    TNFe nfe = testing::MakeNFe55();
    testing::AssinaturaFicticia(nfe);
    nfe.procNFe.tpAmb = foundation::taHomologacao;
    nfe.procNFe.verAplic = "SP_NFE_PL009_V4";
    // Drops the three letters NFe in front of the key; an ID shorter than that would make substr
    // throw std::out_of_range.
    nfe.procNFe.chNFe = nfe.infNFe.ID.substr(3);
    nfe.procNFe.dhRecbto = rtl::EncodeDate(2024, 3, 15) + rtl::EncodeTime(10, 31, 7, 0);
    nfe.procNFe.nProt = "135240000123456";
    nfe.procNFe.cStat = 100;
    nfe.procNFe.xMotivo = "Autorizado o uso da NF-e";
    Escrever(nfe);  // the key
    return Escrever(nfe);
  }

  // The text between the first <tag> and its </tag>.
  static std::string Conteudo(const std::string& xml, const std::string& tag) {
    // The tag must be present and carry no attributes. For <nNF>123</nNF> at the start of the
    // text, a is 0 and b is 8; the opening tag takes 3 + 2 characters, so the result is substr(5,
    // 3), which is 123.
    const size_t a = xml.find("<" + tag + ">");
    const size_t b = xml.find("</" + tag + ">", a);
    return xml.substr(a + tag.size() + 2, b - a - tag.size() - 2);
  }

  // A missing text records a failure but does not stop the test: the copy then comes back
  // unchanged.
  static std::string Trocar(std::string xml, const std::string& de, const std::string& para) {
    const size_t p = xml.find(de);
    EXPECT_NE(p, std::string::npos) << de;
    if (p != std::string::npos) xml.replace(p, de.size(), para);
    return xml;
  }

  // Works byte by byte, so it suits ASCII fields such as numbers; a multi-byte UTF-8 letter would
  // become several wrong references. The digit 7 gives &#55; or, in hexadecimal, &#x37;.
  static std::string Referencias(const std::string& texto, bool hexa) {
    std::string r;
    for (unsigned char c : texto) {
      r += hexa ? "&#x" + rtl::IntToHex(c, 2) + ";" : "&#" + std::to_string(c) + ";";
    }
    return r;
  }
};

TEST_F(TNFeRFidelidade, FormasDisfarcadasLeemOsValoresDoDocumento) {
  const std::string xml = Processada();
  TNFe plano = Ler(xml);
  const std::string esperado = Escrever(plano);
  // The cases below compare against this text, so the plain round trip has to be exact first.
  ASSERT_EQ(esperado, xml);

  const std::string nNF = Conteudo(xml, "nNF");
  const std::string vNF = Conteudo(xml, "vNF");
  const std::string xProd = Conteudo(xml, "xProd");
  const size_t ini = xml.find("<infNFe ");
  // The 9 is the length of </infNFe>, which keeps the closing tag in the copy.
  const std::string infNFe = xml.substr(ini, xml.find("</infNFe>") + 9 - ini);
  std::string forjado = Trocar(Trocar(infNFe, "<nNF>" + nNF, "<nNF>999"), "<vNF>" + vNF, "<vNF>1.00");
  forjado = Trocar(forjado, "<xProd>" + xProd, "<xProd>FORJADO");
  const std::string ns = "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">";

  struct Forma {
    const char* nome;
    std::string xml;
  };
  const Forma formas[] = {
      {"infNFe forjado num comentário antes do real", Trocar(xml, ns, ns + "<!--" + forjado + "-->")},
      {"instrução de processamento com um grupo falso antes da raiz",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><?forjado " + forjado + "?>" + xml},
      {"declaração de tipo com o grupo falso", "<!DOCTYPE nfeProc [<!ENTITY f \"" + forjado + "\">]>" + xml},
      {"campo forjado num comentário dentro do grupo",
       Trocar(Trocar(xml, "<ide>", "<ide><!--<nNF>999</nNF>-->"), "<ICMSTot>",
              "<ICMSTot><!-- <vNF>1.00</vNF> -->")},
      {"item forjado num comentário", Trocar(xml, "<det nItem=\"1\">", "<!--<det nItem=\"1\"><prod><cProd>X</cProd>"
                                                                     "<xProd>FORJADO</xProd></prod></det>--><det nItem=\"1\">")},
      {"número e valor em referências decimais",
       Trocar(Trocar(xml, "<nNF>" + nNF, "<nNF>" + Referencias(nNF, false)), "<vNF>" + vNF,
              "<vNF>" + Referencias(vNF, false))},
      {"número e valor em referências hexadecimais",
       Trocar(Trocar(xml, "<nNF>" + nNF, "<nNF>" + Referencias(nNF, true)), "<vNF>" + vNF,
              "<vNF>" + Referencias(vNF, true))},
      {"texto em CDATA", Trocar(xml, "<xProd>" + xProd, "<xProd><![CDATA[" + xProd + "]]>")},
  };
  for (const Forma& f : formas) {
    SCOPED_TRACE(f.nome);
    TNFe lido = Ler(f.xml);
    EXPECT_EQ(lido.Ide.nNF, plano.Ide.nNF);
    EXPECT_EQ(lido.Total.ICMSTot.vNF, plano.Total.ICMSTot.vNF);
    // Covers the fields not compared above; a forged xProd would show up here.
    EXPECT_EQ(Escrever(lido), esperado);
  }
}

TEST_F(TNFeRFidelidade, EntidadesEReferenciasVoltamComoTexto) {
  const std::string xml = Processada();
  const std::string xProd = Conteudo(xml, "xProd");
  // 231 and xE7 are the same code point in decimal and hexadecimal, so both references must give
  // the same letter.
  TNFe lido = Ler(Trocar(xml, "<xProd>" + xProd, "<xProd>D&apos;Avila &#231;a &#xE7;"));
  EXPECT_EQ(lido.Det[0].Prod.xProd, "D'Avila ça ç");
  const std::string escrito = Escrever(lido);
  // The accents are lost in writing, not in reading: the model still held them one line earlier.
  EXPECT_THAT(escrito, HasSubstr("<xProd>D&#39;Avila ca c</xProd>"));
}

TEST_F(TNFeRFidelidade, ValoresLidosDoTextoSemPassarPorPontoFlutuante) {
  const std::string xml = Processada();
  const std::string vProd = Conteudo(xml, "vProd");
  const std::string qCom = Conteudo(xml, "qCom");
  struct Caso {
    const char* texto;
    const char* valor;
  };
  // Ties at the fifth place go to the even neighbour of the written digits.
  const Caso casos[] = {{"0.00015", "0.0002"}, {"1.00005", "1.0000"},   {"1.00015", "1.0002"},
                        {"123456789012.3456", "123456789012.3456"},    {"2,5", "2.5000"},
                        {"0.000050000000000000000001", "0.0001"}};
  // 0.00015 lies halfway between 0.0001 and 0.0002 and goes to the even 2, while 1.00005 goes down
  // to 1.0000. The last case exceeds a tie by 1e-24, which a double would lose, and must round up.
  // A comma also counts as the decimal separator.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    TNFe lido = Ler(Trocar(xml, "<qCom>" + qCom, std::string("<qCom>") + c.texto));
    EXPECT_EQ(lido.Det[0].Prod.qCom.ToString(4), c.valor);
  }
  EXPECT_THROW(Ler(Trocar(xml, "<vProd>" + vProd, "<vProd>1e15")), rtl::EConvertError);
}

TEST_F(TNFeRFidelidade, CaracteresQueOXMLProibeRecusamODocumento) {
  const std::string xml = Processada();
  const std::string natOp = Conteudo(xml, "natOp");
  for (const std::string& ruim : {std::string("Venda\0FORJADO", 13), std::string("CAF\xE9"),
                                  std::string("A\x01"), std::string("\xEF\xBF\xBE")}) {
    // The explicit length 13 keeps the NUL inside the first string; the others hold a lone Latin-1
    // byte, a control character and U+FFFE.
    SCOPED_TRACE(ruim);
    TNFe nfe;
    TNFeR r(nfe);
    const std::string texto = Trocar(xml, "<natOp>" + natOp, "<natOp>" + ruim);
    r.Leitor().Arquivo = texto;
    try {
      r.LerXML();
      ADD_FAILURE() << "lido";
    } catch (const rtl::Exception& e) {
      EXPECT_THAT(e.Message(), HasSubstr("XML com caractere inválido na posição "));
    }
    // The refusal has to come before this field is filled, so no part of the bad text stays in the
    // model.
    EXPECT_EQ(nfe.Ide.natOp, "");
  }
}

}  // namespace
}  // namespace nfe
