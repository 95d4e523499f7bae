/*
 * Exercises the XML reader TLeitor, which cuts groups out of a document and reads typed fields and
 * attributes from the current one. ExtrairGrupo searches the text held one level up and leaves its
 * result both in that level of Niveis and in Grupo, so outer groups must be cut before inner ones.
 * LerCampo and LerAtributo then work on Grupo, which several tests assign directly to skip the
 * cutting. Other tests cover entity decoding, the removal of markup that is not an element, and
 * file loading. The last one sends values through TGerador and reads them back.
 */
#include "foundation/leitor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/gerador.h"
#include "rtl/datetime.h"
#include "rtl/exception.h"
#include "rtl/files.h"

namespace {

using namespace foundation;  // NOLINT: the field kinds

// The three items follow a pattern the test can compute: item 2 has code B2 and value 20.00.
const char* const kNota =
    "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
    "<infNFe versao=\"4.00\" Id=\"NFe35240311222333000181550010000000011000000010\">"
    "<ide><cUF>35</cUF><nNF>1</nNF></ide>"
    "<det nItem=\"1\"><prod><cProd>A1</cProd><vProd>10.00</vProd></prod></det>"
    "<det nItem=\"2\"><prod><cProd>B2</cProd><vProd>20.00</vProd></prod></det>"
    "<det nItem=\"3\"><prod><cProd>C3</cProd><vProd>30.00</vProd></prod></det>"
    "<total><ICMSTot><vNF>60.00</vNF></ICMSTot></total>"
    "</infNFe></NFe>";

TEST(LeitorGrupo, FirstAndNthOccurrenceByLevel) {
  TLeitor l;
  l.Arquivo = kNota;
  const std::string inf = l.ExtrairGrupo(1, "infNFe");
  EXPECT_TRUE(inf.starts_with("<infNFe versao=\"4.00\""));  // start tag with attributes
  EXPECT_TRUE(inf.ends_with("</infNFe>"));
  EXPECT_EQ(l.Niveis[0], kNota);

  for (int item = 1; item <= 3; ++item) {
    SCOPED_TRACE(item);
    // The empty third argument means the end tag has the same name, and the fourth picks the
    // occurrence, counted from 1. The search starts again from level 1 in each round, even though
    // the previous round left Grupo on a prod of level 3.
    const std::string det = l.ExtrairGrupo(2, "det", "", item);
    EXPECT_EQ(l.Grupo, det);
    EXPECT_EQ(l.Niveis[2], det);
    EXPECT_TRUE(det.starts_with("<det nItem=\"" + std::to_string(item) + "\">"));
    EXPECT_TRUE(det.ends_with("</det>"));
    // Called for its effect: Grupo moves to the prod of this item, and the two reads below depend
    // on it.
    l.ExtrairGrupo(3, "prod");
    EXPECT_EQ(l.LerCampo(fcTexto, "cProd").AsString(), std::string(1, "ABC"[item - 1]) +
                                                            std::to_string(item));
    EXPECT_DOUBLE_EQ(l.LerCampo(fcDecimal2, "vProd").AsFloat(), 10.0 * item);
  }
  // Level 1 is untouched by deeper extractions.
  EXPECT_EQ(l.Niveis[1], inf);

  // An item past the last one: empty, Grupo emptied, the level keeps its text.
  const std::string antes = l.Niveis[2];
  EXPECT_EQ(l.ExtrairGrupo(2, "det", "", 4), "");
  EXPECT_EQ(l.Grupo, "");
  EXPECT_EQ(l.Niveis[2], antes);
  EXPECT_EQ(l.ExtrairGrupo(2, "ausente"), "");
}

TEST(LeitorGrupo, NestedSameNameOtherEndTagAndPrefixForms) {
  TLeitor l;
  l.Arquivo = "<a><g><x>1</x><g><x>2</x></g><x>3</x></g></a>";
  // The group ends at the first end tag of that name, not at the matching one, so the inner </g>
  // closes it and <x>3</x> is left out.
  EXPECT_EQ(l.ExtrairGrupo(1, "g"), "<g><x>1</x><g><x>2</x></g>");

  l.Arquivo = "<r><ini>1</ini><meio/><fim>2</fim></r>";
  // With a different end name the cut runs from the start tag of the first through the end tag of
  // the second, including whatever lies between.
  EXPECT_EQ(l.ExtrairGrupo(1, "ini", "fim"), "<ini>1</ini><meio/><fim>2</fim>");

  // The name used as a namespace prefix: from "<soap:" through "</soap:".
  l.Arquivo = "<soap:Envelope><soap:Body>x</soap:Body></soap:Envelope>";
  EXPECT_EQ(l.ExtrairGrupo(1, "soap"), "<soap:Envelope><soap:Body>x</soap:");

  // Trailing blanks of a cut group go, and matching is case-sensitive.
  l.Arquivo = "<r><G>x</G></r>";
  EXPECT_EQ(l.ExtrairGrupo(1, "g"), "");
}

TEST(LeitorGrupo, LevelOutsideOneToTenRaises) {
  TLeitor l;
  l.Arquivo = kNota;
  EXPECT_THROW(l.ExtrairGrupo(0, "ide"), rtl::EListError);
  EXPECT_THROW(l.ExtrairGrupo(11, "ide"), rtl::EListError);
  // Level 10 is the last legal one. Nothing was cut at level 9 before, and that must not raise
  // either.
  EXPECT_NO_THROW(l.ExtrairGrupo(10, "ide"));
  // Level 0 for the document plus the ten group levels.
  EXPECT_EQ(l.Niveis.Count(), 11);
}

TEST(LeitorCampo, TagsIgnoreCaseAndExcludedGroups) {
  TLeitor l;
  l.Grupo = "<emit><CNPJ>11222333000181</CNPJ><xNome>Loja</xNome></emit>"
            "<dest><cpf>52998224725</cpf><xNome>Cliente</xNome></dest>";
  // Field names match in any case, unlike group names.
  EXPECT_EQ(l.LerCampo(fcTexto, "XNOME").AsString(), "Loja");
  // The third argument names a group to keep out of. The first xNome comes after <emit>, so it
  // reads as empty; excluding dest leaves it readable, because it comes before <dest>. An excluded
  // name that does not occur has no effect.
  EXPECT_EQ(l.LerCampo(fcTexto, "xNome", "emit").AsString(), "");   // field after the excluded start
  EXPECT_EQ(l.LerCampo(fcTexto, "xNome", "dest").AsString(), "Loja");
  EXPECT_EQ(l.LerCampo(fcTexto, "xNome", "ausente").AsString(), "Loja");
  EXPECT_EQ(l.LerCampo(fcTexto, "CPF", "dest").AsString(), "");
  EXPECT_EQ(l.LerCampo(fcTexto, "CPF").AsString(), "52998224725");
  EXPECT_EQ(l.LerCampoCNPJCPF(), "11222333000181");
  // A CNPJ holding just a blank counts as empty, so the CPF is taken instead.
  l.Grupo = "<dest><CNPJ> </CNPJ><CPF>52998224725</CPF></dest>";
  EXPECT_EQ(l.LerCampoCNPJCPF(), "52998224725");
  // Absent fields and a start tag with attributes read as empty.
  l.Grupo = "<g><v a=\"1\">5</v></g>";
  EXPECT_EQ(l.LerCampo(fcTexto, "v").AsString(), "");
  // Numeric and date kinds turn an empty read into 0, so the value alone does not tell a missing
  // field from one that holds 0.
  EXPECT_EQ(l.LerCampo(fcInteiro, "v").AsInt64(), 0);
  EXPECT_EQ(l.LerCampo(fcDataHora, "nada").AsDateTime(), 0);
}

TEST(LeitorCampo, TypedReadsAndTheirFailures) {
  TLeitor l;
  l.Grupo =
      "<g><i>-5</i><d1>1.234,56</d1><d2>12,5</d2><d3>12.5</d3><d4>x</d4>"
      "<dh>2024-03-05T08:09:07-03:00</dh><dt>2024-03-05</dt><h>13:05:09</h>"
      "<dc>20240305</dc><hc>080907</hc><br>05/03/2024</br><dhc>20240305080907</dhc>"
      "<vazio></vazio><ruim>2024-13-01</ruim><ruim2>2024-0a-01</ruim2><dig> 0012 </dig>"
      "<b>true</b></g>";
  EXPECT_EQ(l.LerCampo(fcInteiro, "i").AsInt64(), 5);
  // Either a comma or a point works as the decimal separator, but text with both is not accepted
  // as a number. It reads as 0 without raising, and so does d4.
  EXPECT_EQ(l.LerCampo(fcDecimal2, "d1").AsFloat(), 0);
  EXPECT_DOUBLE_EQ(l.LerCampo(fcDecimal2, "d2").AsFloat(), 12.5);
  EXPECT_DOUBLE_EQ(l.LerCampo(fcDecimal4, "d3").AsFloat(), 12.5);
  EXPECT_EQ(l.LerCampo(fcDecimal2, "d4").AsFloat(), 0);
  const rtl::TDateTime dh = rtl::EncodeDateTime(2024, 3, 5, 8, 9, 7);
  EXPECT_DOUBLE_EQ(l.LerCampo(fcDataHora, "dh").AsDateTime(), dh);  // offset ignored
  EXPECT_DOUBLE_EQ(l.LerCampo(fcData, "dt").AsDateTime(), rtl::EncodeDate(2024, 3, 5));
  EXPECT_DOUBLE_EQ(l.LerCampo(fcHora, "h").AsDateTime(), rtl::EncodeTime(13, 5, 9, 0));
  EXPECT_DOUBLE_EQ(l.LerCampo(fcDataCompacta, "dc").AsDateTime(), rtl::EncodeDate(2024, 3, 5));
  EXPECT_DOUBLE_EQ(l.LerCampo(fcHoraCompacta, "hc").AsDateTime(), rtl::EncodeTime(8, 9, 7, 0));
  EXPECT_DOUBLE_EQ(l.LerCampo(fcDataBR, "br").AsDateTime(), rtl::EncodeDate(2024, 3, 5));
  EXPECT_DOUBLE_EQ(l.LerCampo(fcDataHoraCompacta, "dhc").AsDateTime(), dh);
  // An empty date gives an integer value, not a date one, so code that branches on tipo() must
  // expect this.
  EXPECT_EQ(l.LerCampo(fcData, "vazio").tipo(), TValorCampo::Tipo::Inteiro);
  EXPECT_EQ(l.LerCampo(fcData, "vazio").AsDateTime(), 0);
  // Unlike decimals, a malformed date raises, whether the month is out of range or a character is
  // not a digit.
  EXPECT_THROW(l.LerCampo(fcData, "ruim"), rtl::EConvertError);
  EXPECT_THROW(l.LerCampo(fcData, "ruim2"), rtl::EConvertError);
  // Surrounding blanks go but leading zeros stay, because this kind returns text.
  EXPECT_EQ(l.LerCampo(fcDigitos, "dig").AsString(), "0012");

  // These kinds cannot be read back: the reader raises even though the content, "true", looks
  // plausible.
  for (TFormatoCampo tipo : {fcLogico, fcTextoBruto, fcNumeroZeros}) {
    try {
      l.LerCampo(tipo, "b");
      ADD_FAILURE() << "no exception for kind " << tipo;
    } catch (const rtl::Exception& e) {
      // The message shows the tag in capitals, b as <B>, followed by the content it refused.
      EXPECT_EQ(e.Message(), "Tag <B> com conteúdo inválido. true");
    }
  }
}

TEST(LeitorTexto, EntityPassDecodesOnceAndHexToOneCodePoint) {
  struct Caso {
    const char* entrada;
    const char* saida;
  };
  // References to characters XML does not allow stay as written: 0, 1, the surrogate D800 in hex
  // or as 55296, and 110000, which is past the last code point. A broken reference must not
  // swallow the one after it: in "&#xE9&amp;" the first part stays and the ampersand is still
  // decoded. Blanks at both ends are trimmed.
  const Caso casos[] = {
      {"a &amp; b &lt;c&gt; &quot;d&quot; &#39;e&#39;", "a & b <c> \"d\" 'e'"},
      {"&amp;lt;", "&lt;"},  // one pass
      {"caf&#xE9;", "café"},
      {"caf&#xe9;", "café"},
      {"&#x20AC; &#x1F600;", "€ 😀"},
      {"&#x41;&#x0042;", "AB"},
      {"D&apos;Avila &#231;a &#50;&#54;", "D'Avila ça 26"},
      {"&#8364;&#128512;", "€😀"},
      {"&copy; &AMP; &#X41;", "&copy; &AMP; &#X41;"},  // no other names, no "&#X"
      {"&#xZZ; &#x; &#xE9 &#; &#12a;", "&#xZZ; &#x; &#xE9 &#; &#12a;"},  // malformed stay
      {"&#x1; &#xD800; &#x110000; &#0; &#55296;", "&#x1; &#xD800; &#x110000; &#0; &#55296;"},
      {"&#xE9&amp;", "&#xE9&"},
      {"  sem entidades  ", "sem entidades"},
      {" &amp; ", "&"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.entrada);
    EXPECT_EQ(TLeitor::DecodificarTextoXML(c.entrada), c.saida);
  }
  TLeitor l;
  l.Grupo = "<x>Jo&#xE3;o &amp;amp; Maria</x>";
  EXPECT_EQ(l.LerCampo(fcTexto, "x").AsString(), "João &amp; Maria");
  // fcDigitos filters nothing out: it returns the same decoded text as fcTexto.
  EXPECT_EQ(l.LerCampo(fcDigitos, "x").AsString(), "João &amp; Maria");
}

// What a field reads is what the parsed document holds: comments, processing
// instructions and declarations are no content, CDATA is text, and references
// are decoded in every kind.
TEST(LeitorTexto, OnlyElementsAndTheirDecodedTextAreRead) {
  TLeitor l;
  // Three decoys come before the real group: an nNF of 9 in a processing instruction, 8 in an
  // entity declaration and 7 in a comment. Reading any of them instead of 26 shows which kind of
  // markup was taken for content.
  l.Arquivo =
      "<?xml version=\"1.0\"?><?falso <ide><nNF>9</nNF></ide>?>"
      "<!DOCTYPE NFe [<!ENTITY e \"<ide><nNF>8</nNF></ide>\">]>"
      "<NFe><!-- <ide><nNF>7</nNF><vNF>1.00</vNF></ide> -->"
      "<ide><nNF>&#50;&#54;</nNF><vNF>&#53;00.&#x30;0</vNF><dEmi>2024-0&#51;-01</dEmi>"
      "<xNome><![CDATA[A & B <b>]]></xNome><cProd>1<!--2-->3</cProd>"
      "<xObs><![CDATA[</xObs><nItem>5</nItem>]]></xObs>"
      "<Ref><![CDATA[&amp;]]></Ref></ide></NFe>";
  ASSERT_FALSE(l.ExtrairGrupo(1, "ide").empty());
  EXPECT_EQ(l.LerCampo(fcInteiro, "nNF").AsInt64(), 26);
  // Decoding comes before conversion: "&#53;00.&#x30;0" first becomes 500.00, and the date below
  // becomes 2024-03-01.
  EXPECT_DOUBLE_EQ(l.LerCampo(fcDecimal2, "vNF").AsFloat(), 500.0);
  EXPECT_DOUBLE_EQ(l.LerCampo(fcData, "dEmi").AsFloat(), rtl::EncodeDate(2024, 3, 1));
  EXPECT_EQ(l.LerCampo(fcTexto, "xNome").AsString(), "A & B <b>");
  // A comment inside a value vanishes and the text on both sides joins up: 1 and 3 give 13.
  EXPECT_EQ(l.LerCampo(fcDigitos, "cProd").AsString(), "13");
  // The end tag inside CDATA is text, so it neither closes the field nor makes the nItem after it
  // readable.
  EXPECT_EQ(l.LerCampo(fcTexto, "xObs").AsString(), "</xObs><nItem>5</nItem>");
  EXPECT_EQ(l.LerCampo(fcInteiro, "nItem").AsInt64(), 0);
  // CDATA content must come back unchanged. It is escaped when the markup is removed and decoded
  // once on reading, so the literal "&amp;" survives.
  EXPECT_EQ(l.LerCampo(fcTexto, "Ref").AsString(), "&amp;");

  // The same through a group the caller assigns, and an attribute.
  l.Grupo = "<!-- <infNFe Id=\"NFe1\"> --><infNFe Id=\"NFe2\"><nNF>&#x32;</nNF></infNFe>";
  EXPECT_EQ(l.LerAtributo("Id=", "infNFe").AsString(), "NFe2");
  EXPECT_EQ(l.LerCampo(fcInteiro, "nNF").AsInt64(), 2);
}

TEST(LeitorTexto, SomenteElementosKeepsElementsAndEscapesCData) {
  struct Caso {
    const char* entrada;
    const char* saida;
  };
  // CDATA is escaped so that later tag searches cannot mistake its content for markup. An unclosed
  // comment drops the rest of the text, while an unclosed CDATA keeps it. The "]>" inside the
  // quoted entity value must not end the DOCTYPE, and a "<" followed by a blank stays as it is.
  const Caso casos[] = {
      {"<a>x</a>", "<a>x</a>"},
      {"<?xml version=\"1.0\"?>\r\n<a/>", "\r\n<a/>"},
      {"<a><!--c--></a><!--sem fim", "<a></a>"},
      {"<a><![CDATA[<&>]]></a>", "<a>&lt;&amp;&gt;</a>"},
      {"<a><![CDATA[sem fim", "<a>sem fim"},
      {"<!DOCTYPE a [<!ENTITY x \"]>\">]><a/>", "<a/>"},
      {"<a>1 < 2</a>", "<a>1 < 2</a>"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.entrada);
    EXPECT_EQ(TLeitor::SomenteElementos(c.entrada), c.saida);
  }
}

TEST(LeitorAtributo, QuotesEmptyValuesAndTag) {
  TLeitor l;
  l.Grupo = "<infNFe versao=\"4.00\" Id=\"NFe123\"><det nItem='7'><v a=\"\"/></det>"
            "<evento versao=\"1.00\"><x b=\"T &amp; C\"/></evento></infNFe>";
  // The first occurrence in the group wins, so this is the version of infNFe and not the 1.00 of
  // evento.
  EXPECT_EQ(l.LerAtributo("versao").AsString(), "4.00");
  // The name works with or without its equals sign.
  EXPECT_EQ(l.LerAtributo("Id=").AsString(), "NFe123");
  EXPECT_EQ(l.LerAtributo("nItem").AsString(), "7");
  EXPECT_EQ(l.LerAtributo("a=").AsString(), "");
  // The second argument starts the search at that tag; a tag that does not occur falls back to the
  // whole group, as the next line shows.
  EXPECT_EQ(l.LerAtributo("versao", "evento").AsString(), "1.00");
  EXPECT_EQ(l.LerAtributo("versao", "ausente").AsString(), "4.00");
  EXPECT_EQ(l.LerAtributo("b", "evento").AsString(), "T & C");
  EXPECT_EQ(l.LerAtributo("inexistente").AsString(), "");
  EXPECT_EQ(l.LerAtributo("").AsString(), "");
  EXPECT_EQ(l.LerAtributo("versao").tipo(), TValorCampo::Tipo::Texto);
  // A value without quotes is not recognised and reads as empty.
  l.Grupo = "<a x=semaspas>";
  EXPECT_EQ(l.LerAtributo("x").AsString(), "");
}

TEST(LeitorArquivo, LinesJoinedWithCRLFAndFileErrors) {
  const std::string pasta = rtl::MakeTempFolder("leitor");
  const std::string caminho = pasta + "/nota.xml";
  // The input mixes a UTF-8 byte order mark, a bare LF, a CRLF and a last line without an ending.
  // The mark is dropped, and each line, the last included, ends in CRLF.
  rtl::WriteFileBytes(caminho, "\xEF\xBB\xBF<a>\n<b>Jo\xC3\xA3o</b>\r\n</a>");
  TLeitor l;
  EXPECT_TRUE(l.LerArquivo(caminho));
  EXPECT_EQ(l.Arquivo, "<a>\r\n<b>João</b>\r\n</a>\r\n");
  // A file in code page 1252 arrives as UTF-8.
  rtl::WriteFileBytes(caminho, "<b>Jo\xE3o</b>");
  // The same reader loads a second file, so Arquivo has to be replaced and not appended to.
  EXPECT_TRUE(l.LerArquivo(caminho));
  EXPECT_EQ(l.Arquivo, "<b>João</b>\r\n");
  // A missing file raises; it is not reported through the return value.
  EXPECT_THROW(l.LerArquivo(pasta + "/ausente.xml"), rtl::Exception);
  std::filesystem::remove_all(pasta);
}

// ---- writer -> reader --------------------------------------------------------

TEST(LeitorIdaEVolta, WhatTheWriterWritesTheReaderReadsBack) {
  // The parts of the date and time all differ, so swapping two of them would show.
  const rtl::TDateTime dh = rtl::EncodeDateTime(2023, 12, 31, 23, 59, 58);
  struct Caso {
    TFormatoCampo tipo;
    const char* tag;
    TValorCampo valor;
    // Kept apart from valor because writing can change a value: 12.345 comes back as 12.35, runs
    // of blanks shrink to one, and a date kind loses its time.
    TValorCampo esperado;
  };
  const Caso casos[] = {
      {fcTexto, "t1", "Pão & \"queijo\" <já> 'ok'", "Pão & \"queijo\" <já> 'ok'"},
      {fcTexto, "t2", "  dois   brancos  ", "dois brancos"},
      {fcInteiro, "i1", 42, 42},
      {fcInteiro, "i2", 7, 7},
      {fcDigitos, "g1", "0012345", "0012345"},
      {fcDecimal2, "d2", 12.345, 12.35},
      {fcDecimal3, "d3", 0.5, 0.5},
      {fcDecimal4, "d4", rtl::Currency::FromRaw(12345678), 1234.5678},
      {fcDecimal6, "d6", 1.234567, 1.234567},
      {fcDecimal10, "d10", 0.0123456789, 0.0123456789},
      {fcData, "dt", dh, rtl::EncodeDate(2023, 12, 31)},
      {fcDataHora, "dh", dh, dh},
      {fcHora, "h", dh, rtl::EncodeTime(23, 59, 58, 0)},
      {fcDataCompacta, "dc", dh, rtl::EncodeDate(2023, 12, 31)},
      {fcHoraCompacta, "hc", dh, rtl::EncodeTime(23, 59, 58, 0)},
      {fcDataBR, "br", dh, rtl::EncodeDate(2023, 12, 31)},
  };
  // Indentation adds white space between the elements, which must not change any value read.
  for (bool identar : {false, true}) {
    SCOPED_TRACE(identar);
    TGerador g;
    // The t1 case expects its accented letters back, so the writer has to leave them alone.
    g.Opcoes.RetirarAcentos = false;
    g.Opcoes.IdentarXML = identar;
    g.GerarGrupo("raiz");
    for (const auto& c : casos) g.GerarCampo(c.tipo, "X", c.tag, 1, 30, 1, c.valor);
    g.GerarGrupo("/raiz");
    // An alert means the writer objected to a value; stopping here keeps that from showing up as a
    // reading error.
    ASSERT_EQ(g.ListaDeAlertas.Count(), 0) << g.ListaDeAlertas.Text();

    TLeitor l;
    // The outer element puts raiz inside a document, so it is cut as an ordinary level 1 group.
    l.Arquivo = "<doc>" + g.ArquivoFormatoXML + "</doc>";
    ASSERT_NE(l.ExtrairGrupo(1, "raiz"), "");
    for (const auto& c : casos) {
      SCOPED_TRACE(c.tag);
      const TValorCampo lido = l.LerCampo(c.tipo, c.tag);
      // The kind of the expected value picks the comparison. Dates and decimals share the
      // floating-point branch; with dates counted in days, one second is about 0.0000116, far
      // above the tolerance.
      switch (c.esperado.tipo()) {
        case TValorCampo::Tipo::Texto: EXPECT_EQ(lido.AsString(), c.esperado.AsString()); break;
        case TValorCampo::Tipo::Inteiro: EXPECT_EQ(lido.AsInt64(), c.esperado.AsInt64()); break;
        default: EXPECT_NEAR(lido.AsFloat(), c.esperado.AsFloat(), 1e-9); break;
      }
    }
  }
}

}  // namespace
