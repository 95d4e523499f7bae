/*
 * Joins a signed event and the authority's answer into one processed-event envelope with
 * dfe::MontarProcEvento and checks the result. Each test signs a data file, writes the answer as
 * text and passes both with one of the name sets below, which hold the element names and the
 * namespace of the document family. The NF-e test picks event and registration by position out of
 * two lots, while the MDF-e test passes each of them alone. The envelope must then validate
 * against the official schema, and its signature must still verify.
 */
#include "dfe/proc_evento.h"

#include <gtest/gtest.h>

#include "dfe/dfe_ssl_util.h"
#include "ssl_xmlsign_test_util.h"

namespace {

using vst_test::Dados;
using vst_test::kNsMDFe;
using vst_test::kNsNFe;
using vst_test::TempDir;

constexpr dfe::TNomesProcEvento kNFe{"procEventoNFe", "evento", "retEvento", kNsNFe};
constexpr dfe::TNomesProcEvento kMDFe{"procEventoMDFe", "eventoMDFe", "retEventoMDFe", kNsMDFe};

// The NF-e schemas lie in the ve400 subfolder; the MDF-e test below reads straight from
// VST_SCHEMAS_DIR.
std::string SchemaNFe(const std::string& arquivo) {
  return std::string(VST_SCHEMAS_DIR) + "/ve400/" + arquivo;
}

// A lot answer with two registrations; the text of the reason carries entities.
std::string RespostaNFe(const std::string& chave) {
  // The two registrations share key, event type and sequence number and differ only in status,
  // reason and protocol, so the protocol at the end of an envelope shows which one was taken.
  auto registro = [&](const char* stat, const char* motivo, const char* prot) {
    return std::string("<retEvento versao=\"1.00\"><infEvento Id=\"ID") + prot +
           "\"><tpAmb>2</tpAmb><verAplic>SP_EVENTOS_PL_100</verAplic><cOrgao>35</cOrgao><cStat>" +
           stat + "</cStat><xMotivo>" + motivo + "</xMotivo><chNFe>" + chave +
           "</chNFe><tpEvento>110111</tpEvento><xEvento>Cancelamento registrado</xEvento>"
           "<nSeqEvento>1</nSeqEvento><dhRegEvento>2024-11-05T10:15:09-03:00</dhRegEvento><nProt>" +
           prot + "</nProt></infEvento></retEvento>";
  };
  // Only the root of the lot answer declares the namespace, so a retEvento taken out of it carries
  // none of its own and depends on the envelope for it.
  return std::string("<retEnvEvento versao=\"1.00\" xmlns=\"") + kNsNFe +
         "\"><idLote>2411051015</idLote><tpAmb>2</tpAmb><verAplic>SP</verAplic><cOrgao>35</cOrgao>"
         "<cStat>128</cStat><xMotivo>Lote de Evento Processado</xMotivo>" +
         registro("573", "Rejei&#231;&#227;o: Duplicidade de evento", "135240000000001") +
         registro("135", "Evento registrado &amp; vinculado a NF-e &lt;ok&gt;", "135240000000002") +
         "</retEnvEvento>";
}

TEST(ProcEvento, EnvelopeDoEventoAssinadoValidaEVerifica) {
  TempDir dir;
  auto ssl = vst_test::NovoAssinador();
  // The signature covers infEvento inside evento. Both copies in the lot come from this text, and
  // each loses its XML declaration first, because one may stand only at the start of a document.
  const std::string evento = ssl->Assinar(Dados("evento-cancelamento.xml"), "evento", "infEvento");
  const std::string chave = "35241111222333000181550010000001231123456783";
  // The signed event of a lot of two: the second one.
  const std::string lote = std::string("<envEvento versao=\"1.00\" xmlns=\"") + kNsNFe +
                           "\"><idLote>1</idLote>" + dfe::RemoverDeclaracaoXML(evento) +
                           dfe::RemoverDeclaracaoXML(evento) + "</envEvento>";

  // Positions count from 1, the first for the event and the last for the registration. The two
  // events are equal, so only the registration's position shows in the result: 2 gives protocol
  // 135240000000002, not the rejected 573.
  const std::string proc = dfe::MontarProcEvento(kNFe, "1.00", lote, 2, RespostaNFe(chave), 2);
  ASSERT_FALSE(proc.empty());
  EXPECT_TRUE(vst_test::XmllintValida(dir, proc, SchemaNFe("procEventoNFe_v1.00.xsd")));
  // Cutting the event out of the lot and wrapping it again must leave the signed content as it
  // was, or this check fails.
  EXPECT_TRUE(vst_test::XmlsecVerifica(dir, proc, kNsNFe, "infEvento"));
  // The registration is taken as received: its references are not decoded.
  EXPECT_NE(proc.find("<xMotivo>Evento registrado &amp; vinculado a NF-e &lt;ok&gt;</xMotivo>"),
            std::string::npos);
  EXPECT_NE(proc.find("<nProt>135240000000002</nProt></infEvento></retEvento></procEventoNFe>"),
            std::string::npos);

  // Each lot holds two entries, so position 3 on either side gives an empty string, not an
  // exception and not a half-filled envelope.
  EXPECT_EQ(dfe::MontarProcEvento(kNFe, "1.00", lote, 3, RespostaNFe(chave), 1), "");
  EXPECT_EQ(dfe::MontarProcEvento(kNFe, "1.00", lote, 1, RespostaNFe(chave), 3), "");
  EXPECT_EQ(dfe::MontarProcEvento(kNFe, "1.00", Dados("evento-cancelamento.xml"), 1,
                                  RespostaNFe(chave), 1),
            "")
      << "an unsigned event gives no processed event";
}

TEST(ProcEvento, EnvelopeDoEventoMDFe) {
  TempDir dir;
  auto ssl = vst_test::NovoAssinador();
  const std::string evento =
      ssl->Assinar(Dados("evento-mdfe-encerramento.xml"), "eventoMDFe", "infEvento");
  const std::string resposta =
      std::string("<retEventoMDFe versao=\"3.00\" xmlns=\"") + kNsMDFe +
      "\"><infEvento Id=\"ID935240000000999\"><tpAmb>2</tpAmb><verAplic>RS20241106</verAplic>"
      "<cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento registrado e vinculado a MDF-e</xMotivo>"
      "<chMDFe>35241111222333000181580010000000451876543210</chMDFe><tpEvento>110112</tpEvento>"
      "<xEvento>Encerramento</xEvento><nSeqEvento>1</nSeqEvento>"
      "<dhRegEvento>2024-11-06T17:30:05-03:00</dhRegEvento><nProt>935240000000999</nProt>"
      "</infEvento></retEventoMDFe>";
  // Neither text is a lot here: the event and the return are the roots of their own documents, and
  // position 1 finds them there too.
  const std::string proc = dfe::MontarProcEvento(kMDFe, "3.00", evento, 1, resposta, 1);
  ASSERT_FALSE(proc.empty());
  EXPECT_TRUE(vst_test::XmllintValida(
      dir, proc, std::string(VST_SCHEMAS_DIR) + "/procEventoMDFe_v3.00.xsd"));
  EXPECT_TRUE(vst_test::XmlsecVerifica(dir, proc, kNsMDFe, "infEvento"));
}

}  // namespace
