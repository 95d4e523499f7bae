#pragma once
// A prompter that answers from a script: each expected prompt (kind and
// exact text) with its answer, in order. An unexpected prompt, or one of the
// script left unused when the scope ends, fails the test.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plugin/shell/prompter.h"

namespace vst_test {

inline const char* NomeTipo(plugin::TTipoPrompt t) {
  using T = plugin::TTipoPrompt;
  switch (t) {
    case T::Informacao: return "Informacao";
    case T::Erro: return "Erro";
    case T::Aviso: return "Aviso";
    case T::Confirmacao: return "Confirmacao";
    case T::Entrada: return "Entrada";
    case T::AbrirArquivo: return "AbrirArquivo";
    case T::SalvarArquivo: return "SalvarArquivo";
    case T::EscolherPasta: return "EscolherPasta";
    case T::Escolha: return "Escolha";
  }
  return "?";
}

class TPrompterRoteirizado : public plugin::TPrompter {
public:
  struct TPasso {
    plugin::TTipoPrompt tipo;
    std::string texto;
    plugin::TResposta resposta;
    bool comeco = false;  // the text only has to start with `texto`
    std::function<void()> aoResponder;  // run as the prompt is answered
  };

  TPrompterRoteirizado& Espera(plugin::TTipoPrompt tipo, std::string texto,
                               plugin::TResposta resposta = {}) {
    roteiro_.push_back({tipo, std::move(texto), std::move(resposta), false, {}});
    return *this;
  }

  // A prompt whose text starts with `comeco` (a message of a library).
  TPrompterRoteirizado& EsperaComeco(plugin::TTipoPrompt tipo, std::string comeco,
                                     plugin::TResposta resposta = {}) {
    roteiro_.push_back({tipo, std::move(comeco), std::move(resposta), true, {}});
    return *this;
  }

  // What the user does while the last expected prompt is on the screen.
  TPrompterRoteirizado& Enquanto(std::function<void()> f) {
    roteiro_.back().aoResponder = std::move(f);
    return *this;
  }

  plugin::TResposta Perguntar(const plugin::TPrompt& p) override {
    vistos.push_back(p);
    if (roteiro_.empty()) {
      ADD_FAILURE() << "prompt inesperado " << NomeTipo(p.tipo) << ": \"" << p.texto << "\"";
      return {false, {}};
    }
    TPasso passo = std::move(roteiro_.front());
    roteiro_.pop_front();
    EXPECT_EQ(NomeTipo(passo.tipo), std::string(NomeTipo(p.tipo))) << "texto: " << p.texto;
    if (passo.comeco)
      EXPECT_EQ(passo.texto, p.texto.substr(0, passo.texto.size())) << "texto: " << p.texto;
    else
      EXPECT_EQ(passo.texto, p.texto);
    if (passo.aoResponder) passo.aoResponder();
    return passo.resposta;
  }

  void ConferirFim() {
    for (const TPasso& passo : roteiro_)
      ADD_FAILURE() << "prompt esperado e não mostrado " << NomeTipo(passo.tipo) << ": \""
                    << passo.texto << "\"";
    roteiro_.clear();
  }

  std::vector<plugin::TPrompt> vistos;

private:
  std::deque<TPasso> roteiro_;
};

// Installs a scripted prompter for the scope and checks at its end that the
// whole script was used.
class PrompterNoEscopo {
public:
  PrompterNoEscopo() : p_(std::make_shared<TPrompterRoteirizado>()) { anterior_ = plugin::SetPrompter(p_); }
  ~PrompterNoEscopo() {
    p_->ConferirFim();
    plugin::SetPrompter(anterior_);
  }
  TPrompterRoteirizado* operator->() { return p_.get(); }
  TPrompterRoteirizado& operator*() { return *p_; }

private:
  std::shared_ptr<TPrompterRoteirizado> p_;
  std::shared_ptr<plugin::TPrompter> anterior_;
};

}  // namespace vst_test
