#include "mdfe/mensagem_mdfe.h"

#include "foundation/gerador.h"
#include "mdfe/conversao_mdfe.h"

namespace mdfe::mensagem {

using foundation::TLeitor;

std::string Raiz(std::string_view Tag, std::string_view Versao) {
  std::string r(Tag);
  r.append(" xmlns=\"").append(NAME_SPACE_MDFE).append("\" versao=\"").append(Atributo(Versao));
  r.push_back('"');
  return r;
}

std::string Atributo(std::string_view Valor) {
  return foundation::PrepararTextoXML(false, Valor, false, false, "");
}

std::string Texto(TLeitor& L, std::string_view Tag) {
  const foundation::TValorCampo v = L.LerCampo(foundation::fcTexto, Tag);
  const std::string* t = v.Texto();
  return t ? *t : std::string();
}

int64_t Inteiro64(TLeitor& L, std::string_view Tag) {
  int64_t n = 0;
  return L.LerCampo(foundation::fcInteiro, Tag).TryAsInt64(n) ? n : 0;
}

int Inteiro(TLeitor& L, std::string_view Tag) {
  const int64_t n = Inteiro64(L, Tag);
  if (n > std::numeric_limits<int>::max() || n < std::numeric_limits<int>::min()) return 0;
  return static_cast<int>(n);
}

rtl::TDateTime Data(TLeitor& L, std::string_view Tag) {
  double v = 0;
  L.LerCampo(foundation::fcData, Tag).TryAsFloat(v);
  return v;
}

rtl::TDateTime DataHora(TLeitor& L, std::string_view Tag) {
  double v = 0;
  L.LerCampo(foundation::fcDataHora, Tag).TryAsFloat(v);
  return v;
}

std::string Versao(TLeitor& L, std::string_view Tag) {
  return L.LerAtributo("versao", Tag).AsString();
}

foundation::TfisTipoAmbiente Ambiente(TLeitor& L) {
  return Codigo(L, "tpAmb", foundation::StrToTipoAmbiente);
}

}  // namespace mdfe::mensagem
