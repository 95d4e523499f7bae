/*
 * Checks how event Ids are assembled, how the issuing body is taken from the access key, and which
 * descriptions each document kind gives. One 44-digit key serves as the common input for the Id
 * and body checks.
 */
#include "foundation/evento_dfe.h"

#include <gtest/gtest.h>

namespace foundation {
namespace {

constexpr const char* kChave = "35240611222333000181550010000000101123456786";

TEST(EventoDFe, IdDoEventoComChaveTipoESequencia) {
  EXPECT_EQ(GerarIdEvento("110111", kChave, 1), std::string("ID110111") + kChave + "01");
  // The parts add up to 2 + 6 + 44 + 2 = 54 characters, with sequence 1 padded to "01".
  EXPECT_EQ(GerarIdEvento("110111", kChave, 1).size(), static_cast<size_t>(kTamanhoIdEvento));
  EXPECT_EQ(GerarIdEvento("110110", kChave, 12), std::string("ID110110") + kChave + "12");
  // Only the key's digits count: a key with a letter gives a short Id.
  EXPECT_EQ(GerarIdEvento("110110", "NFe3524X", 3), "ID110110352403");
}

TEST(EventoDFe, OrgaoDaChaveQuandoNaoInformado) {
  EXPECT_EQ(OrgaoDoEvento(0, kChave), 35);
  EXPECT_EQ(OrgaoDoEvento(91, kChave), 91);
  // Digits are not picked out here as they are for the Id: "AB123" gives 0, not 12.
  EXPECT_EQ(OrgaoDoEvento(0, "AB123"), 0);
  EXPECT_EQ(OrgaoDoEvento(0, ""), 0);
}

TEST(EventoDFe, DescricoesPorDocumento) {
  EXPECT_EQ(DescricaoCurtaEvento(teCCe, deNFe), "Carta de Correcao");
  EXPECT_EQ(DescricaoTipoEvento(teCCe, deNFe), "CARTA DE CORREÇÃO ELETRÔNICA");
  EXPECT_EQ(DescricaoTipoEvento(teCancelamento, deNFe), "CANCELAMENTO DE NF-e");
  EXPECT_EQ(DescricaoTipoEvento(teCancelamento, deMDFe), "CANCELAMENTO DO MDF-e");
  EXPECT_EQ(DescricaoCurtaEvento(teCancelamento, deMDFe), "Cancelamento");
  // The extension requests are NF-e events only.
  EXPECT_EQ(DescricaoCurtaEvento(tePedProrrog1, deNFe), "Pedido de Prorrogacao");
  // An event unknown to the document kind gives an empty short description but a fixed text as the
  // long one.
  EXPECT_EQ(DescricaoCurtaEvento(tePedProrrog1, deMDFe), "");
  EXPECT_EQ(DescricaoTipoEvento(tePedProrrog1, deMDFe), "Não Definido");
  EXPECT_EQ(DescricaoTipoEvento(teRegistroPassagemNFe, deNFe), "REGISTRO DE PASSAGEM NF-e");
  EXPECT_EQ(DescricaoCurtaEvento(teGTV, deNFe), "");
  EXPECT_EQ(DescricaoTipoEvento(teGTV, deNFe), "Não Definido");
  EXPECT_EQ(DescricaoTipoEvento(teNaoMapeado, deMDFe), "Não Definido");
}

}  // namespace
}  // namespace foundation
