/* Tax codes used by the demo and the tests. */
INSERT INTO CFOP VALUES (1102, 'Compra para comercialização');
INSERT INTO CFOP VALUES (1202, 'Devolução de venda de mercadoria adquirida ou recebida de terceiros');
INSERT INTO CFOP VALUES (5102, 'Venda de mercadoria adquirida ou recebida de terceiros');
INSERT INTO CFOP VALUES (5403, 'Venda de mercadoria adquirida ou recebida de terceiros em operação com mercadoria sujeita ao regime de substituição tributária, na condição de contribuinte substituto');
INSERT INTO CFOP VALUES (5405, 'Venda de mercadoria adquirida ou recebida de terceiros em operação com mercadoria sujeita ao regime de substituição tributária, na condição de contribuinte substituído');
INSERT INTO CFOP VALUES (5949, 'Outra saída de mercadoria ou prestação de serviço não especificado');
INSERT INTO CFOP VALUES (6102, 'Venda de mercadoria adquirida ou recebida de terceiros');
INSERT INTO CFOP VALUES (6108, 'Venda de mercadoria adquirida ou recebida de terceiros, destinada a não contribuinte');
INSERT INTO CFOP VALUES (6403, 'Venda de mercadoria adquirida ou recebida de terceiros em operação com mercadoria sujeita ao regime de substituição tributária, na condição de contribuinte substituto');
INSERT INTO CFOP VALUES (6949, 'Outra saída de mercadoria ou prestação de serviço não especificado');

INSERT INTO CST_ICMS VALUES ('00', 'Tributada integralmente');
INSERT INTO CST_ICMS VALUES ('10', 'Tributada e com cobrança do ICMS por substituição tributária');
INSERT INTO CST_ICMS VALUES ('20', 'Com redução de base de cálculo');
INSERT INTO CST_ICMS VALUES ('40', 'Isenta');
INSERT INTO CST_ICMS VALUES ('41', 'Não tributada');
INSERT INTO CST_ICMS VALUES ('60', 'ICMS cobrado anteriormente por substituição tributária');
INSERT INTO CST_ICMS VALUES ('90', 'Outras');

INSERT INTO CST_IPI VALUES ('50', 'Saída tributada');
INSERT INTO CST_IPI VALUES ('53', 'Saída não-tributada');
INSERT INTO CST_IPI VALUES ('99', 'Outras saídas');

INSERT INTO CST_PIS_COFINS VALUES ('01', 'Operação Tributável com Alíquota Básica');
INSERT INTO CST_PIS_COFINS VALUES ('04', 'Operação Tributável Monofásica - Revenda a Alíquota Zero');
INSERT INTO CST_PIS_COFINS VALUES ('06', 'Operação Tributável a Alíquota Zero');
INSERT INTO CST_PIS_COFINS VALUES ('07', 'Operação Isenta da Contribuição');
INSERT INTO CST_PIS_COFINS VALUES ('49', 'Outras Operações de Saída');
INSERT INTO CST_PIS_COFINS VALUES ('99', 'Outras Operações');

COMMIT;
