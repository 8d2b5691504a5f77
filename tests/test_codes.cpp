// Le code d'un client : donné par le bureau, seul son hachage gardé ; à une borne, demandé
// sans écho avant toute déduction, compté à chaque échec, et la cagnotte bloquée après cinq.
#include "processus.hpp"

#include <gtest/gtest.h>

#include <crypt.h>

#include <csignal>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string OUVRIR = "0\n100\n100\n"; // pas de budget, 100 litres, 100 kg
const std::string ACHAT = "2\n10\n1\n";     // un article à 10
const std::string CODE = "Entrez votre code : ";
const std::string FAUX = "Code faux : rien n'est déduit de votre cagnotte.\n";
const std::string BLOQUEE = "Votre cagnotte est bloquée après trop de codes faux : demandez un "
                            "nouveau code au bureau.\n";

class Codes : public testing::Test {
  protected:
    void SetUp() override
    {
        dossier = nouveauDossier();
        ecrireFichier(dossier / "donnee" / "articles.txt", catalogue({{10, 1, 1, 10}}));
        ecrireFichier(dossier / "donnee" / "client.txt", registre({{1, 50}, {2, 20}}));
    }
    void TearDown() override { fs::remove_all(dossier); }

    Issue executer(const std::string& entree, std::vector<std::string> arguments)
    {
        Processus p = lancer(dossier, {.arguments = std::move(arguments)});
        ecrire(p, entree);
        int statut = finir(p);
        return {statut, p.recu, p.erreursRecues};
    }
    std::string donnerCode(int client)
    {
        Issue i = executer("", {"--code", std::to_string(client)});
        EXPECT_EQ(i.statut, 0) << i.erreurs;
        std::string debut = "Code du client " + std::to_string(client) + " : ";
        std::size_t n = i.sortie.find(debut);
        return n == std::string::npos ? "" : i.sortie.substr(n + debut.size(), 6);
    }
    // Une séance à une borne qui achète, puis tente de déduire 5 avec code.
    Issue deduireALaBorne(int client, const std::string& code)
    {
        return executer(std::to_string(client) + "\n" + OUVRIR + ACHAT + "9\n1\n" + code + "\n5\n",
                        {"--borne", "--inactivite=0", "--cagnotte=paiement"});
    }
    std::string registreLu() { return lireFichier(dossier / "donnee" / "client.txt"); }

    fs::path dossier;
};

// Un code autre que code, de six chiffres aussi.
std::string autreCode(const std::string& code)
{
    std::string autre = code;
    autre[5] = autre[5] == '9' ? '0' : static_cast<char>(autre[5] + 1);
    return autre;
}

// Le bureau donne un code de six chiffres, affiché une fois ; le fichier des codes n'en garde
// que le hachage, que crypt_r vérifie d'un autre programme, sans droits pour les autres
// comptes ; le journal dit qu'un code est donné, sans le code.
TEST_F(Codes, LeBureauDonneUnCodeDontSeulLeHachageEstGarde)
{
    Issue i = executer("", {"--code", "1"});
    EXPECT_EQ(i.statut, 0) << i.erreurs;
    EXPECT_EQ(i.erreurs, "");
    ASSERT_EQ(i.sortie.size(), std::string("Code du client 1 : 123456\nÀ remettre au client : "
                                           "il ne sera plus affiché.\n")
                                   .size())
        << i.sortie;
    std::string code = i.sortie.substr(std::string("Code du client 1 : ").size(), 6);
    EXPECT_EQ(code.find_first_not_of("0123456789"), std::string::npos) << code;
    std::istringstream ligne(lireFichier(dossier / "donnee" / "codes.txt"));
    int numero = 0;
    std::string hachage;
    int echecs = -1;
    ligne >> numero >> hachage >> echecs;
    EXPECT_EQ(numero, 1);
    EXPECT_EQ(echecs, 0);
    EXPECT_TRUE(hachage.starts_with("$y$")) << hachage; // yescrypt, la méthode de Debian
    static crypt_data donnees;
    EXPECT_EQ(std::string(crypt_r(code.c_str(), hachage.c_str(), &donnees)), hachage);
    EXPECT_NE(std::string(crypt_r(autreCode(code).c_str(), hachage.c_str(), &donnees)), hachage);
    struct stat etat {};
    ASSERT_EQ(stat((dossier / "donnee" / "codes.txt").c_str(), &etat), 0);
    EXPECT_EQ(etat.st_mode & 0007, 0U);
    std::string journal = lireFichier(dossier / "donnee" / "commandes.txt");
    EXPECT_NE(journal.find("\ncode 1 "), std::string::npos) << journal;
    EXPECT_EQ(journal.find(code), std::string::npos);
    EXPECT_EQ(executer("", {"--verifier"}).statut, 0);

    Issue absent = executer("", {"--code", "9"});
    EXPECT_EQ(absent.statut, 1);
    EXPECT_EQ(absent.erreurs, "magasin : le client 9 n'est pas au registre : pas de code.\n");
    EXPECT_EQ(executer("", {"--code", "x"}).statut, 2);
}

// À une borne, rien de la cagnotte ne se montre avant le code ; sans code, rien ne se
// déduit ; avec le bon, la déduction se fait.
TEST_F(Codes, SansSonCodeRienNeSeDeduit)
{
    Issue sans = deduireALaBorne(2, "123456");
    EXPECT_NE(sans.sortie.find("Cagnotte totale : montrée en caisse, avec votre code\n"),
              std::string::npos)
        << sans.sortie;
    EXPECT_EQ(sans.sortie.find("20.00"), std::string::npos) << sans.sortie;
    EXPECT_NE(sans.sortie.find(CODE + "Vous n'avez pas encore de code : demandez-le au bureau. "
                                      "Rien n'est déduit de votre cagnotte.\n"),
              std::string::npos)
        << sans.sortie;
    EXPECT_EQ(registreLu(), registre({{1, 50}, {2, 20}}));
    std::string code = donnerCode(2);
    Issue avec = deduireALaBorne(2, code);
    EXPECT_NE(avec.sortie.find(CODE + MONTANT + DEDUIT), std::string::npos) << avec.sortie;
    EXPECT_EQ(registreLu(), registre({{1, 50}, {2, 15}}));
}

// Cinq codes faux, de deux bornes à tour de rôle, bloquent la cagnotte, même au bon code ; le
// journal le dit ; un nouveau code du bureau la débloque.
TEST_F(Codes, CinqCodesFauxBloquentLaCagnotte)
{
    std::string code = donnerCode(1);
    for (int essai = 1; essai <= 5; ++essai) {
        Issue i = deduireALaBorne(1, autreCode(code));
        EXPECT_NE(i.sortie.find(CODE + FAUX), std::string::npos) << essai << i.sortie;
        EXPECT_EQ(i.sortie.find(MONTANT), std::string::npos) << essai;
    }
    Issue bloquee = deduireALaBorne(1, code);
    EXPECT_NE(bloquee.sortie.find(CODE + BLOQUEE), std::string::npos) << bloquee.sortie;
    EXPECT_EQ(registreLu(), registre({{1, 50}, {2, 20}}));
    std::string journal = lireFichier(dossier / "donnee" / "commandes.txt");
    EXPECT_NE(journal.find("\ncodefaux 1 "), std::string::npos);
    EXPECT_NE(journal.find("\nblocage 1 "), std::string::npos);
    std::string nouveau = donnerCode(1);
    Issue debloquee = deduireALaBorne(1, nouveau);
    EXPECT_NE(debloquee.sortie.find(CODE + MONTANT + DEDUIT), std::string::npos)
        << debloquee.sortie;
    EXPECT_EQ(registreLu(), registre({{1, 45}, {2, 20}}));
    EXPECT_EQ(executer("", {"--verifier"}).statut, 0);
}

// L'écho du terminal d'une borne, lu de son côté esclave.
tcflag_t echo(const Processus& p)
{
    int terminal = open(ptsname(p.entree), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios reglages{};
    bool lu = terminal >= 0 && tcgetattr(terminal, &reglages) == 0;
    if (terminal >= 0) {
        close(terminal);
    }
    return lu ? (reglages.c_lflag & ECHO) : 0xFFFF;
}

void mettreEcho(const Processus& p)
{
    int terminal = open(ptsname(p.entree), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios reglages{};
    if (terminal >= 0 && tcgetattr(terminal, &reglages) == 0) {
        reglages.c_lflag |= ECHO;
        tcsetattr(terminal, TCSANOW, &reglages);
    }
    if (terminal >= 0) {
        close(terminal);
    }
}

// Sur un terminal, le code se tape sans écho, et l'écho revient ensuite.
TEST_F(Codes, LeCodeSeTapeSansEcho)
{
    std::string code = donnerCode(1);
    Processus p = lancer(dossier, {.arguments = {"--borne", "--inactivite=0"}, .terminal = true});
    mettreEcho(p);
    ASSERT_TRUE(attendre(p, NUMERO)) << p.recu;
    ecrire(p, "1\n" + OUVRIR + ACHAT + "9\n1\n");
    ASSERT_TRUE(attendre(p, CODE)) << p.recu;
    EXPECT_EQ(echo(p), 0U);
    ecrire(p, code + "\n");
    ASSERT_TRUE(attendre(p, MONTANT)) << p.recu;
    EXPECT_NE(echo(p), 0U);
    EXPECT_EQ(p.recu.find(code), std::string::npos) << p.recu;
    kill(p.pid, SIGTERM);
    EXPECT_EQ(finir(p), 0);
}

} // namespace
