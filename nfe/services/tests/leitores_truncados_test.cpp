// Every answer reader over every cut of a real or representative answer:
// a truncated or damaged answer never escapes as anything but the reader's
// own result (or, for the distribution header, rtl::Exception).
#include <gtest/gtest.h>

#include <functional>

#include "doc_zip_test_util.h"
#include "mensagens_test_util.h"
#include "nfe/services/adm_csc_nfce.h"
#include "nfe/services/cons_cad.h"
#include "nfe/services/cons_nfe_dest.h"
#include "nfe/services/cons_reci_nfe.h"
#include "nfe/services/cons_sit_nfe.h"
#include "nfe/services/cons_stat_serv.h"
#include "nfe/services/dist_dfe_int.h"
#include "nfe/services/download_nfe.h"
#include "nfe/services/inut_nfe.h"
#include "nfe/services/ret_env_evento.h"
#include "nfe/services/ret_env_nfe.h"
#include "rtl/exception.h"

namespace nfe {
namespace {

// Feeds each answer reader with shortened copies of an answer and checks which exceptions come
// out. CadaCorte does this for readers that must not throw at all, and the test calls it once per
// reader type with a sample or a small literal answer. The distribution reader has a loop of its
// own, because it may raise rtl::Exception. Field values are not checked: a cut may be read or
// refused, as long as it ends in a permitted way.
template <class Leitor>
void CadaCorte(const std::string& texto) {
  // Lengths run from 0, an empty document, in steps of 3: a text of 10 bytes is cut at 0, 3, 6 and
  // 9. Cuts count bytes, so they can split a tag, an entity or a multi-byte character.
  for (size_t n = 0; n <= texto.size(); n += 3) {
    // A new reader for each cut, so no field or position is left over from the previous one.
    Leitor r;
    r.Leitor().Arquivo = texto.substr(0, n);
    // The result of LerXml is ignored on purpose: both true and false are acceptable. The length
    // is printed to make a failing cut easy to reproduce.
    EXPECT_NO_THROW(r.LerXml()) << n;
  }
}

TEST(LeitoresTruncados, NenhumaExcecaoEscapa) {
  CadaCorte<TRetConsStatServ>(testing::Amostra("soap-retConsStatServ.xml"));
  CadaCorte<TretEnvNFe>(testing::Amostra("retEnviNFe.xml"));
  CadaCorte<TRetInutNFe>(testing::Amostra("soap-retInutNFe.xml"));
  // Only the first 3000 bytes are used, which bounds this reader at 1001 cuts.
  CadaCorte<TRetConsNFeDest>(testing::Amostra("soap-retConsNFeDest.xml").substr(0, 3000));
  CadaCorte<TRetEventoNFe>(testing::Amostra("envEvento-cancelamento-assinado.xml"));
  // The literal nests a protocol, a cancellation and an event with its signature, so cuts fall
  // inside dates, numbers and attributes at several depths.
  CadaCorte<TRetConsSitNFe>(
      "<retConsSitNFe versao=\"4.00\"><cStat>101</cStat><protNFe versao=\"4.00\"><infProt><dhRecbto>"
      "2024-06-10T09:05:01</dhRecbto><cStat>100</cStat></infProt></protNFe><retCancNFe><infCanc><dhRecbto>"
      "2024-06-10T11:00:00</dhRecbto></infCanc></retCancNFe><procEventoNFe versao=\"1.00\"><evento><infEvento "
      "Id=\"ID1\"><dhEvento>2024-06-11T08:00:00</dhEvento><detEvento><dest><vNF>1.5</vNF></dest></detEvento>"
      "</infEvento><Signature><SignedInfo><Reference URI=\"#ID1\"/></SignedInfo></Signature></evento><retEvento>"
      "<infEvento><chNFePend>1</chNFePend></infEvento></retEvento></procEventoNFe></retConsSitNFe>");
  CadaCorte<TRetConsReciNFe>(
      "<retConsReciNFe versao=\"4.00\"><cStat>104</cStat><protNFe><infProt><dhRecbto>2024-06-10T09:05:01"
      "</dhRecbto></infProt></protNFe></retConsReciNFe>");
  CadaCorte<TRetConsCad>(
      "<retConsCad versao=\"2.00\"><infCons><cStat>111</cStat><CNPJ>1</CNPJ><infCad><dIniAtiv>2001-03-15"
      "</dIniAtiv><ender><CEP>1</CEP></ender></infCad></infCons></retConsCad>");
  CadaCorte<TRetAdmCSCNFCe>(
      "<retAdmCscNFCe versao=\"1.00\"><cStat>150</cStat><dadosCsc><idCsc>1</idCsc></dadosCsc></retAdmCscNFCe>");

  // A small compressed invoice, reused below so that cuts also land inside compressed data and
  // decompression has to cope with damaged input.
  const std::string zip = vst_test::CompactarPorPython(
      "<nfeProc><NFe><infNFe Id=\"NFe1\"><ide><dhEmi>2024-06-10T09:00:00</dhEmi></ide></infNFe></NFe>"
      "<protNFe><infProt><cStat>100</cStat></infProt></protNFe></nfeProc>",
      "gzip.compress(d)");
  // Covers both forms of delivery: one archive for the processed invoice, and a group with
  // separate archives for invoice and protocol.
  CadaCorte<TRetDownloadNFe>("<retDownloadNFe versao=\"1.00\"><cStat>139</cStat><retNFe><procNFeZip>" + zip +
                             "</procNFeZip></retNFe><retNFe><procNFeGrupoZip><NFeZip>" + zip +
                             "</NFeZip><protNFeZip>" + zip + "</protNFeZip></procNFeGrupoZip></retNFe>"
                             "</retDownloadNFe>");

  const std::string dist = "<retDistDFeInt versao=\"1.01\"><cStat>138</cStat><dhResp>2024-06-12T09:00:00"
                           "</dhResp><loteDistDFeInt><docZip NSU=\"1\" schema=\"procNFe_v4.00.xsd\">" + zip +
                           "</docZip><docZip NSU=\"2\" schema=\"resNFe_v1.01.xsd\">" + zip +
                           "</docZip></loteDistDFeInt></retDistDFeInt>";
  // Only rtl::Exception is caught. Any other exception type leaves the loop and fails the test.
  for (size_t n = 0; n <= dist.size(); n += 3) {
    TRetDistDFeInt r;
    r.Leitor().Arquivo = dist.substr(0, n);
    try {
      r.LerXml();
    } catch (const rtl::Exception&) {
      // A damaged header is raised by design.
    }
  }
}

}  // namespace
}  // namespace nfe
