// Exécutions interrompues : signaux de fin, Ctrl-C, sortie fermée, kill -9 pendant une
// sauvegarde ; et fichiers de données qui n'en sont pas (file FIFO, dossier lié).
#include "processus.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string CATALOGUE = catalogue({{10, 1.5, 2.5, 10}});
const std::string REGISTRE = registre({{1, 0.00}});

class Signaux : public testing::Test {
  protected:
    void SetUp() override
    {
        dossier = nouveauDossier();
        ecrireFichier(donnee("articles.txt"), CATALOGUE);
        ecrireFichier(donnee("client.txt"), REGISTRE);
    }
    void TearDown() override { fs::remove_all(dossier); }

    fs::path donnee(const char* nom) const { return dossier / "donnee" / nom; }

    fs::path dossier;
};

struct CasSignal {
    int signal;
    const char* nom;
};

void PrintTo(const CasSignal& cas, std::ostream* os)
{
    *os << cas.nom;
}

class SignalDeFin : public Signaux, public testing::WithParamInterface<CasSignal> {};

// Un signal de fin à une invite, après une ligne ajoutée : la séance passe en caisse, la
// question compte pour non, le crédit est enregistré.
TEST_P(SignalDeFin, LaSeanceClientEstEnregistree)
{
    Processus p = lancer(dossier);
    ecrire(p, "2\n1\n0\n100\n100\n2\n10\n1\n");
    ASSERT_TRUE(attendre(p, MENU, 2)) << p.recu;
    kill(p.pid, GetParam().signal);
    EXPECT_EQ(finir(p), 0);
    EXPECT_TRUE(p.recu.ends_with(MENU + QUESTION_CAISSE + AU_REVOIR)) << p.recu;
    EXPECT_EQ(p.erreursRecues, "");
    EXPECT_EQ(lireFichier(donnee("client.txt")), registre({{1, 1.00}}));
}

// De même chez le responsable, au milieu d'une modification : elle est abandonnée, l'ajout
// fait avant est enregistré.
TEST_P(SignalDeFin, LaSeanceResponsableEstEnregistree)
{
    Processus p = lancer(dossier);
    ecrire(p, "1\n5\n30\n1\n2\n3\n7\n30\n");
    ASSERT_TRUE(attendre(p, "\t Quel est le nouveau poids à entrer ?\n")) << p.recu;
    kill(p.pid, GetParam().signal);
    EXPECT_EQ(finir(p), 0);
    EXPECT_TRUE(p.recu.ends_with(FIN_RESP));
    EXPECT_EQ(lireFichier(donnee("articles.txt")), CATALOGUE + catalogue({{30, 1, 2, 3}}));
}

// Un signal qui arrive n'importe quand, même entre le regard sur le drapeau et l'attente,
// finit la séance : elle ne reste jamais bloquée.
TEST_P(SignalDeFin, AucunSignalNEstPerdu)
{
    std::mt19937 hasard(GetParam().signal);
    for (int essai = 0; essai < 30; ++essai) {
        Processus p = lancer(dossier);
        ecrire(p, "2\n1\n0\n100\n100\n");
        usleep(std::uniform_int_distribution<useconds_t>(0, 3000)(hasard));
        kill(p.pid, GetParam().signal);
        // L'entrée reste ouverte : seul le signal peut finir la séance.
        EXPECT_TRUE(attendreFin(p, std::chrono::seconds(3))) << "essai " << essai;
        int statut = finir(p);
        ASSERT_TRUE(statut == 0 || statut == 128 + GetParam().signal) << "essai " << essai;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SignalDeFin,
                         testing::Values(CasSignal{SIGTERM, "SIGTERM"},
                                         CasSignal{SIGHUP, "SIGHUP"}),
                         [](const auto& info) { return std::string(info.param.nom); });

// Sous nohup, SIGHUP reste ignoré : la séance continue.
TEST_F(Signaux, SigHupIgnoreAuLancementLeReste)
{
    Processus p = lancer(dossier, {.hupIgnore = true});
    ecrire(p, "1\n");
    ASSERT_TRUE(attendre(p, MENU));
    kill(p.pid, SIGHUP);
    usleep(50000);
    ecrire(p, "1\n9\n");
    EXPECT_EQ(finir(p), 0);
    EXPECT_TRUE(p.recu.ends_with(listeArticles({{10, 1.5, 2.5, 10}}) +
                                 p.recu.substr(p.recu.rfind("\n+-------------+\n|| Bonjour"))))
        << p.recu;
}

// Ctrl-C quitte aussitôt sans rien écrire.
TEST_F(Signaux, SigIntNEcritRien)
{
    ecrireFichier(donnee("client.txt"), brut("1   0 0\n"));
    Processus p = lancer(dossier);
    ecrire(p, "2\n1\n0\n100\n100\n2\n10\n1\n");
    ASSERT_TRUE(attendre(p, MENU, 2));
    kill(p.pid, SIGINT);
    EXPECT_EQ(finir(p), 128 + SIGINT);
    EXPECT_EQ(lireFichier(donnee("client.txt")), brut("1   0 0\n"));
}

// Une sortie standard fermée n'empêche pas la sauvegarde ; le statut dit que la sortie
// n'a pas pu s'écrire.
TEST_F(Signaux, SortieFermeeLaSauvegardeSeFaitQuandMeme)
{
    Processus p = lancer(dossier);
    close(p.sortie);
    p.sortie = -1;
    ecrire(p, "2\n1\n0\n100\n100\n2\n10\n1\n9\n0\n");
    EXPECT_EQ(finir(p), 1);
    EXPECT_EQ(lireFichier(donnee("client.txt")), registre({{1, 1.00}}));
}

// Tué à n'importe quel moment de sa sauvegarde, le programme laisse l'ancien contenu ou le
// nouveau, jamais un mélange ; la sauvegarde suivante ne laisse aucun temporaire.
TEST_F(Signaux, KillMoinsNeufPendantLaSauvegarde)
{
    const std::string ancien = numerotees(1, CAPACITE_TABLE, "", " 1.5 2.5 3.5\n");
    const std::string nouveau = numerotees(1, CAPACITE_TABLE, "\t ", "\t  1.50\t 2.50\t 3.50\n");
    std::mt19937 hasard(7);
    int coupes = 0;
    for (int essai = 0; essai < 60; ++essai) {
        ecrireFichier(donnee("articles.txt"), ancien);
        Processus p = lancer(dossier);
        ecrire(p, "1\n");
        ASSERT_TRUE(attendre(p, MENU));
        ecrire(p, "9\n"); // la sauvegarde commence ici
        usleep(std::uniform_int_distribution<useconds_t>(0, 1500)(hasard));
        kill(p.pid, SIGKILL);
        coupes += finir(p) == 128 + SIGKILL;
        std::string laisse = lireFichier(donnee("articles.txt"));
        ASSERT_TRUE(laisse == ancien || laisse == nouveau) << "essai " << essai << "\n" << laisse;
    }
    EXPECT_GT(coupes, 0); // au moins une sauvegarde a bien été coupée
    Processus p = lancer(dossier);
    ecrire(p, "1\n9\n");
    EXPECT_EQ(finir(p), 0);
    EXPECT_EQ(listerDossier(dossier / "donnee"),
              (std::vector<std::string>{"articles.txt", "client.txt"}));
}

// Une file FIFO à la place du catalogue : ni attente, ni copie, ni remplacement.
TEST_F(Signaux, UneFileFifoNeBloqueRien)
{
    fs::remove(donnee("articles.txt"));
    ASSERT_EQ(mkfifo(donnee("articles.txt").c_str(), 0644), 0);
    Processus p = lancer(dossier);
    ecrire(p, "1\n9\n");
    EXPECT_EQ(finir(p, std::chrono::seconds(3)), 1); // un programme bloqué est tué
    EXPECT_EQ(p.erreursRecues, "fopen: Invalid argument\n\n Problème ouverture ficher\n");
    EXPECT_TRUE(p.recu.ends_with(MENU + AU_REVOIR));
    EXPECT_TRUE(fs::is_fifo(donnee("articles.txt")));
}

// Un dossier donnee/ qui est un lien : les fichiers sont remplacés dans le vrai dossier, et
// le lien reste.
TEST_F(Signaux, UnDossierDeDonneesLie)
{
    fs::rename(dossier / "donnee", dossier / "vrai");
    fs::create_directory_symlink("vrai", dossier / "donnee");
    Processus p = lancer(dossier);
    ecrire(p, "2\n1\n0\n100\n100\n2\n10\n1\n9\n0\n");
    EXPECT_EQ(finir(p), 0);
    EXPECT_TRUE(fs::is_symlink(dossier / "donnee"));
    EXPECT_EQ(lireFichier(dossier / "vrai" / "client.txt"), registre({{1, 1.00}}));
}

// SIGTERM pendant qu'une sortie est un tube plein que personne ne lit : ce qui lui reste à
// recevoir est jeté, la séance finit d'elle-même et enregistre ; les lignes déjà tapées mais
// pas encore lues ne sont pas exécutées (l'article 77 n'est pas ajouté) ; le statut dit que la
// sortie n'a pas pu s'écrire.
struct CasBloquee {
    const char* nom;
    int fd;            // la sortie qui bloque
    bool sortiePleine; // la sortie standard sur /dev/full, pour que seule l'autre bloque
    std::string remplir;
    bool sortieVide = false; // la sortie standard sur /dev/null : elle ne rate jamais
};

void PrintTo(const CasBloquee& cas, std::ostream* os)
{
    *os << cas.nom;
}

class SortieBloquee : public Signaux, public testing::WithParamInterface<CasBloquee> {};

TEST_P(SortieBloquee, SigTermLaJetteEtLaSeanceFinitDElleMeme)
{
    const CasBloquee& cas = GetParam();
    Processus p = lancer(dossier, {.sortiePleine = cas.sortiePleine, .sortieVide = cas.sortieVide});
    ASSERT_TRUE(ecrire(p, "1\n5\n30\n1\n2\n3\n" + cas.remplir + "5\n77\n1\n1\n1\n9\n"));
    // Le programme attend d'écrire sur cette sortie : le noyau le montre dans son appel
    // système en cours.
    const std::string ecriture = std::to_string(SYS_write) + " 0x" + std::to_string(cas.fd) + " ";
    auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool bloque = false;
    while (!bloque && std::chrono::steady_clock::now() < limite) {
        usleep(1000);
        bloque = lireFichier("/proc/" + std::to_string(p.pid) + "/syscall").starts_with(ecriture);
    }
    ASSERT_TRUE(bloque) << "le programme n'attend pas sur sa sortie pleine";
    kill(p.pid, SIGTERM);
    int etat = 0;
    pid_t fini = 0;
    while ((fini = waitpid(p.pid, &etat, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < limite + std::chrono::seconds(5)) {
        usleep(1000);
    }
    ASSERT_EQ(fini, p.pid) << "la séance ne finit pas d'elle-même";
    EXPECT_TRUE(WIFEXITED(etat));
    EXPECT_EQ(WEXITSTATUS(etat), 1);
    EXPECT_EQ(lireFichier(donnee("articles.txt")), CATALOGUE + catalogue({{30, 1, 2, 3}}));
    p.pid = -1;
    close(p.sortie);
    close(p.erreurs);
    close(p.entree);
}

std::string repeter(const std::string& texte, int fois)
{
    std::string tout;
    for (int i = 0; i < fois; ++i) {
        tout += texte;
    }
    return tout;
}

INSTANTIATE_TEST_SUITE_P(
    Sorties, SortieBloquee,
    testing::Values(CasBloquee{"Standard", 1, false, repeter("1\n", 300)},
                    // « Article non trouvé. », chaque fois sur la sortie d'erreur
                    CasBloquee{"DErreur", 2, true, repeter("6\n99\n", 4000)},
                    // la sortie d'erreur seule bloquée : le statut dit encore la perte
                    CasBloquee{"DErreurSeule", 2, false, repeter("6\n99\n", 4000), true}),
    [](const testing::TestParamInfo<CasBloquee>& info) { return std::string(info.param.nom); });

} // namespace
