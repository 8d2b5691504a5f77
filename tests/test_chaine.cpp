// La chaîne du journal des commandes : des empreintes que chacun recalcule du texte, tout
// changement vu (par la vérification ou par le refus d'ajouter), les clôtures qui
// s'additionnent, les jours clos, l'archive d'une année et la numérotation qui continue.
#include "processus.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const std::string CATALOGUE = catalogue({{101, 1.5, 2, 25}, {102, 0.5, 0.3, 4.1}});
// Client 4, cagnotte 10 : 101 × 3 et 102 × 2, puis 5.00 déduits à la caisse.
const std::string ACHAT_4 = "2\n4\n0\n100\n100\n2\n101\n3\n2\n102\n2\n9\n1\n5\n";
const std::string DETAIL_4 = "4 2 83.20 8.32 5.00 101 3 1.50 2.00 25.00 102 2 0.50 0.30 4.10";
const std::string FAUSSE = "empreinte fausse : la ligne, ou une ligne d'avant, a été changée, "
                           "retirée ou déplacée";
// Une commande refusée par un jour clos, ou par une horloge revenue en arrière.
const std::string JOUR_CLOS = commandeNonEnregistree(
    "jour déjà clos, ou horloge revenue avant le dernier enregistrement", DETAIL_4);
const std::string DESACCORD = "magasin : donnee/commandes.txt ne finit pas comme commandes.tete "
                              "le dit (commande n° ";

std::vector<std::string> lignesDe(const std::string& texte)
{
    std::vector<std::string> lignes;
    std::istringstream flux(texte);
    std::string ligne;
    while (std::getline(flux, ligne)) {
        lignes.push_back(ligne);
    }
    return lignes;
}

std::string joindre(const std::vector<std::string>& lignes)
{
    std::string texte;
    for (const std::string& l : lignes) {
        texte += l + "\n";
    }
    return texte;
}

// La ligne sans son empreinte, et son empreinte.
std::string corpsDe(const std::string& ligne)
{
    return ligne.substr(0, ligne.rfind(' '));
}
std::string empreinteDe(const std::string& ligne)
{
    return ligne.substr(ligne.rfind(' ') + 1);
}

// Le journal sans sa chaîne, chaque date (d'une commande, d'une clôture) remplacée par DATE.
std::string sansDates(const std::string& journal)
{
    static const std::regex commande("^([0-9]+) [0-9T:+-]{24} ");
    static const std::regex cloture("^(cloture [a-z]+ [0-9-]+) [0-9T:+-]{24} ");
    std::string texte;
    for (const std::string& l : lignesDe(sansChaine(journal))) {
        texte +=
            std::regex_replace(std::regex_replace(l, commande, "$1 DATE "), cloture, "$1 DATE ") +
            "\n";
    }
    return texte;
}

class Chaine : public testing::Test {
  protected:
    void SetUp() override
    {
        setenv("TZ", "Europe/Paris", 1);
        dossier = nouveauDossier();
        poser("articles.txt", CATALOGUE);
        poser("client.txt", registre({{4, 10}, {5, 0}}));
    }
    void TearDown() override
    {
        unsetenv("TZ");
        fs::remove_all(dossier);
    }

    void poser(const char* nom, const std::string& contenu)
    {
        ecrireFichier(dossier / "donnee" / nom, contenu);
    }
    std::string journal() { return lireFichier(dossier / "donnee" / "commandes.txt"); }

    Issue executer(const std::string& entree, std::vector<std::string> arguments = {})
    {
        Processus p = lancer(dossier, {.arguments = std::move(arguments)});
        ecrire(p, entree);
        int statut = finir(p);
        return {statut, p.recu, p.erreursRecues};
    }
    Issue commander() { return executer(ACHAT_4); }
    Issue verifier(std::vector<std::string> arguments = {})
    {
        arguments.insert(arguments.begin(), "--verifier");
        return executer("", std::move(arguments));
    }

    fs::path dossier;
};

// Chaque empreinte est le SHA-256 de la précédente, d'une espace et de la ligne sans son
// empreinte, à partir de 64 zéros ; la tête garde la dernière ; la vérification dit le
// journal intact et la reprise n'a rien à reprendre.
TEST_F(Chaine, LesEmpreintesSeRecalculentDuTexte)
{
    ASSERT_EQ(commander().statut, 0);
    ASSERT_EQ(commander().statut, 0);
    std::vector<std::string> lignes = lignesDe(journal());
    ASSERT_EQ(lignes.size(), 4U) << journal();
    EXPECT_EQ(lignes[0] + "\n", PREMIERE_LIGNE_JOURNAL);
    EXPECT_TRUE(std::regex_match(corpsDe(lignes[1]), std::regex("chaine 2 [0-9T:+-]{24} 0 0\\.00")))
        << lignes[1];
    std::string precedente(64, '0');
    for (std::size_t i = 1; i < lignes.size(); ++i) {
        EXPECT_EQ(empreinteDe(lignes[i]), hacher(precedente, corpsDe(lignes[i]))) << lignes[i];
        precedente = empreinteDe(lignes[i]);
    }
    EXPECT_EQ(sansDates(journal()),
              PREMIERE_LIGNE_JOURNAL + "1 DATE " + DETAIL_4 + "\n2 DATE " + DETAIL_4 + "\n");
    EXPECT_NE(lireFichier(dossier / "commandes.tete").find(" " + precedente + " "),
              std::string::npos);
    Issue v = verifier();
    EXPECT_EQ(v.statut, 0) << v.erreurs;
    EXPECT_EQ(v.sortie, "donnee/commandes.txt : intact, 3 enregistrements, jusqu'au numéro 2.\n"
                        "Dernière empreinte : " +
                            precedente + "\n");
    EXPECT_EQ(v.erreurs, "");
    Issue r = executer("", {"--reprendre"});
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.sortie, "donnee/commandes.txt suit sa tête : rien à reprendre.\n");
    // Un ajout coupé laisse une ligne sans fin, que le suivant retirera : pas une faute.
    poser("commandes.txt", journal() + "3 2027-01-03T1");
    v = verifier();
    EXPECT_EQ(v.statut, 0) << v.erreurs;
    EXPECT_TRUE(v.sortie.ends_with("Sa dernière ligne est coupée (un ajout interrompu) : le "
                                   "prochain ajout la retire.\n"))
        << v.sortie;
}

// Un journal changé à la main : ce qui est dans la chaîne est vu par la vérification (et par
// la liste du comptoir, qui le dit) ; ce qui manque à sa fin, par le refus d'ajouter.
struct CasChange {
    const char* nom;
    std::function<std::string(const std::vector<std::string>& journal, const std::string& veille)>
        changer; // le journal changé ; « absent » : pas de journal
    int ligne;   // la ligne que la vérification dit fausse ; 0 : la fin ne suit pas la tête
};

void PrintTo(const CasChange& cas, std::ostream* os)
{
    *os << cas.nom;
}

class Change : public Chaine, public testing::WithParamInterface<CasChange> {};

TEST_P(Change, EstVuEtRienNEstAjouteAUneFinPerdue)
{
    const CasChange& cas = GetParam();
    ASSERT_EQ(commander().statut, 0);
    ASSERT_EQ(commander().statut, 0);
    std::string veille = journal(); // la copie de la nuit
    ASSERT_EQ(commander().statut, 0);
    std::string change = cas.changer(lignesDe(journal()), veille);
    if (change == "absent") {
        fs::remove(dossier / "donnee" / "commandes.txt");
    } else {
        poser("commandes.txt", change);
    }

    Issue v = verifier();
    EXPECT_EQ(v.statut, 1);
    EXPECT_EQ(v.sortie, "");
    Issue liste = executer("", {"--commandes"});
    EXPECT_EQ(liste.statut, 1);
    if (cas.ligne > 0) {
        std::string faute =
            "magasin : donnee/commandes.txt, ligne " + std::to_string(cas.ligne) + " : " + FAUSSE;
        EXPECT_EQ(v.erreurs, faute + ".\n");
        EXPECT_EQ(liste.erreurs, faute + " ; voir « magasin --verifier ».\n");
        return; // la fin suit la tête : les ajouts continuent, la vérification a parlé
    }
    EXPECT_TRUE(v.erreurs.starts_with(DESACCORD + "3, empreinte ")) << v.erreurs;
    EXPECT_TRUE(v.erreurs.ends_with("Rien n'y est ajouté : remettez le bon journal, ou "
                                    "acceptez la perte par « magasin --reprendre ».\n"))
        << v.erreurs;
    EXPECT_EQ(liste.erreurs, v.erreurs);
    Issue refus = commander();
    EXPECT_EQ(refus.statut, 1);
    EXPECT_EQ(refus.erreurs,
              v.erreurs + commandeNonEnregistree("journal qui ne suit pas sa tête, ou ne se "
                                                 "vérifie pas (magasin --verifier)",
                                                 DETAIL_4));
    if (change == "absent") {
        EXPECT_FALSE(fs::exists(dossier / "donnee" / "commandes.txt"));
    } else {
        EXPECT_EQ(journal(), change);
    }
    Issue bureau = executer("9\n", {"--responsable"});
    EXPECT_EQ(bureau.statut, 1);
    EXPECT_EQ(bureau.erreurs, v.erreurs);
}

INSTANTIATE_TEST_SUITE_P(
    Journaux, Change,
    testing::Values(
        CasChange{"TotalChange",
                  [](std::vector<std::string> l, const std::string&) {
                      l[3].replace(l[3].find(" 83.20 "), 7, " 73.20 ");
                      return joindre(l);
                  },
                  4},
        CasChange{"LigneRetiree",
                  [](std::vector<std::string> l, const std::string&) {
                      l.erase(l.begin() + 3);
                      return joindre(l);
                  },
                  4},
        CasChange{"PaireEchangee",
                  [](std::vector<std::string> l, const std::string&) {
                      std::swap(l[2], l[3]);
                      return joindre(l);
                  },
                  3},
        CasChange{"FinCoupee",
                  [](std::vector<std::string> l, const std::string&) {
                      l.pop_back();
                      return joindre(l);
                  },
                  0},
        CasChange{"Deplace",
                  [](const std::vector<std::string>&, const std::string&) {
                      return std::string("absent");
                  },
                  0},
        CasChange{"RefaitDeMemeLongueur", // une commande donnée à un autre client, tout rehaché
                  [](std::vector<std::string> l, const std::string&) {
                      std::vector<std::string> corps;
                      for (std::size_t i = 1; i < l.size(); ++i) {
                          corps.push_back(corpsDe(l[i]));
                      }
                      corps[1].replace(corps[1].find(" 4 2 "), 5, " 5 2 ");
                      return journalChaine(corps);
                  },
                  0},
        CasChange{"CopieDeLaVeille",
                  [](const std::vector<std::string>&, const std::string& veille) { return veille; },
                  0}),
    [](const testing::TestParamInfo<CasChange>& info) { return std::string(info.param.nom); });

// Un journal refait de bout en bout, empreintes recalculées et tête effacée, se vérifie seul ;
// l'empreinte d'une clôture gardée sur papier le trahit.
TEST_F(Chaine, UneChaineRefaiteSeVoitALEmpreinteGardee)
{
    ASSERT_EQ(commander().statut, 0);
    Issue cloture = executer("", {"--cloturer"});
    ASSERT_EQ(cloture.statut, 0) << cloture.erreurs;
    std::vector<std::string> lignes = lignesDe(journal());
    std::string gardee = empreinteDe(lignes.back());
    EXPECT_TRUE(cloture.sortie.ends_with("Empreinte : " + gardee + "\n")) << cloture.sortie;
    Issue v = verifier({"--empreinte=" + gardee});
    EXPECT_EQ(v.statut, 0);
    EXPECT_TRUE(v.sortie.ends_with("La chaîne passe par l'empreinte " + gardee + ".\n"));

    std::vector<std::string> corps;
    for (std::size_t i = 1; i < lignes.size(); ++i) {
        corps.push_back(corpsDe(lignes[i]));
    }
    corps[1].replace(corps[1].find(" 4 2 "), 5, " 5 2 "); // la commande donnée à un autre client
    poser("commandes.txt", journalChaine(corps));
    fs::remove(dossier / "commandes.tete");
    EXPECT_EQ(verifier().statut, 0);
    v = verifier({"--empreinte=" + gardee});
    EXPECT_EQ(v.statut, 1);
    EXPECT_EQ(v.erreurs, "magasin : donnee/commandes.txt : aucun enregistrement n'a l'empreinte " +
                             gardee +
                             " : la chaîne a été refaite depuis, ou ce n'est pas ce journal.\n");
}

// Les jours passés sont clos avant le premier enregistrement d'un jour suivant, leur mois et
// leur année de même ; la clôture du jour le ferme aux caisses ; les figures de chaque clôture
// sont celles des commandes qu'elle clôt, et le total perpétuel ne revient jamais à zéro ; une
// année close s'archive, son archive se vérifie seule, et la numérotation continue après elle.
TEST_F(Chaine, LesCloturesSAdditionnentEtLAnneeSArchive)
{
    poser(
        "commandes.txt",
        journalChaine({debutChaine("2026-12-30"), "1 2026-12-30T10:00:00+0100 5 0 10.00 1.00 0.00",
                       "2 2026-12-30T11:00:00+0100 5 0 20.50 2.05 5.00",
                       "cloture jour 2026-12-30 2026-12-30T20:00:00+0100 2 30.50 5.00 0.00 "
                       "0.00 30.50",
                       "3 2026-12-31T10:00:00+0100 5 0 7.25 0.72 0.00"}));
    Issue passage = commander();
    EXPECT_EQ(passage.statut, 0) << passage.erreurs;
    const std::string aujourd = aujourdhui();
    EXPECT_EQ(sansDates(journal()),
              PREMIERE_LIGNE_JOURNAL + "1 DATE 5 0 10.00 1.00 0.00\n2 DATE 5 0 20.50 2.05 5.00\n" +
                  "cloture jour 2026-12-30 DATE 2 30.50 5.00 0.00 0.00 30.50\n" +
                  "3 DATE 5 0 7.25 0.72 0.00\n" +
                  "cloture jour 2026-12-31 DATE 1 7.25 0.00 0.00 0.00 37.75\n" +
                  "cloture mois 2026-12 DATE 3 37.75 5.00 0.00 0.00 37.75\n" +
                  "cloture annee 2026 DATE 3 37.75 5.00 0.00 0.00 37.75\n" + "4 DATE " + DETAIL_4 +
                  "\n");

    Issue archive = executer("", {"--archiver", "--annee=2026"});
    EXPECT_EQ(archive.statut, 0) << archive.erreurs;
    std::string derniere = empreinteDe(lignesDe(journal()).back());
    EXPECT_EQ(archive.sortie, "Année 2026 archivée dans archives/commandes-2026.txt : 8 "
                              "enregistrements.\nEmpreinte : " +
                                  derniere + "\n");
    std::vector<std::string> archivees =
        lignesDe(lireFichier(dossier / "archives" / "commandes-2026.txt"));
    ASSERT_EQ(archivees.size(), 10U);
    EXPECT_EQ(archivees[0], "# magasin : archive du journal des commandes, année 2026, format 2");
    EXPECT_EQ(archivees[9], lignesDe(journal())[8]); // la clôture de l'année
    Issue seule = verifier({"archives/commandes-2026.txt"});
    EXPECT_EQ(seule.statut, 0) << seule.erreurs;
    EXPECT_EQ(seule.sortie, "archives/commandes-2026.txt : intact, 8 enregistrements, jusqu'au "
                            "numéro 3.\nDernière empreinte : " +
                                empreinteDe(archivees[9]) + "\n");
    EXPECT_EQ(executer("", {"--archiver", "--annee=2026"}).erreurs,
              "magasin : archives/commandes-2026.txt existe déjà : rien n'est archivé.\n");
    Issue ouverte = executer("", {"--archiver", "--annee=" + aujourd.substr(0, 4)});
    EXPECT_EQ(ouverte.statut, 1);
    EXPECT_EQ(ouverte.erreurs, "magasin : l'année " + aujourd.substr(0, 4) +
                                   " n'est pas close dans donnee/commandes.txt : rien n'est "
                                   "archivé (magasin --cloturer --jour=" +
                                   aujourd.substr(0, 4) + "-12-31).\n");

    EXPECT_EQ(commander().statut, 0);
    Issue cloture = executer("", {"--cloturer"});
    EXPECT_EQ(cloture.statut, 0) << cloture.erreurs;
    EXPECT_EQ(cloture.sortie, "Clôture du jour " + aujourd +
                                  " : 2 commandes, total 166,40 €, cagnotte déduite 10,00 €, "
                                  "encaissé 0,00 €, annulé 0,00 € ; total perpétuel 204,15 €.\n"
                                  "Empreinte : " +
                                  empreinteDe(lignesDe(journal()).back()) + "\n");
    EXPECT_EQ(executer("", {"--cloturer"}).sortie, "Le " + aujourd + " est déjà clos.\n");
    std::string clos = journal();
    Issue refus = commander();
    EXPECT_EQ(refus.statut, 1);
    EXPECT_EQ(refus.erreurs, JOUR_CLOS);
    EXPECT_EQ(journal(), clos);
    std::vector<std::string> fin = lignesDe(sansDates(journal()));
    EXPECT_TRUE(fin[fin.size() - 3].starts_with("archive ")) << fin[fin.size() - 3];
    EXPECT_EQ(fin[fin.size() - 2], "5 DATE " + DETAIL_4); // après l'archive, le numéro suit
    Issue v = verifier();
    EXPECT_EQ(v.statut, 0) << v.erreurs;
}

// La clôture du dernier jour d'une année clôt aussi son mois et l'année, chaque figure dite
// pour le dossier du magasin avec son empreinte.
TEST_F(Chaine, LeDernierJourDeLAnneeLaClot)
{
    poser("commandes.txt", journalChaine({debutChaine("2026-12-31"),
                                          "1 2026-12-31T10:00:00+0100 5 0 1234.50 0.00 0.00"}));
    Issue cloture = executer("", {"--cloturer", "--jour=2026-12-31"});
    EXPECT_EQ(cloture.statut, 0) << cloture.erreurs;
    std::vector<std::string> lignes = lignesDe(journal());
    ASSERT_EQ(lignes.size(), 6U);
    std::string chiffres = " : 1 commande, total 1234,50 €, cagnotte déduite 0,00 €, encaissé "
                           "0,00 €, annulé 0,00 € ; total perpétuel 1234,50 €.\nEmpreinte : ";
    EXPECT_EQ(cloture.sortie, "Clôture du jour 2026-12-31" + chiffres + empreinteDe(lignes[3]) +
                                  "\nClôture du mois 2026-12" + chiffres + empreinteDe(lignes[4]) +
                                  "\nClôture de l'année 2026" + chiffres + empreinteDe(lignes[5]) +
                                  "\n");
    EXPECT_EQ(verifier().statut, 0);
}

// Une horloge revenue avant le dernier enregistrement ne met rien dans un jour passé.
TEST_F(Chaine, UneHorlogeEnArriereNeRemontePasLeTemps)
{
    std::string demain = journalChaine({debutChaine("2999-01-01")});
    poser("commandes.txt", demain);
    Issue refus = commander();
    EXPECT_EQ(refus.statut, 1);
    EXPECT_EQ(refus.erreurs, JOUR_CLOS);
    EXPECT_EQ(journal(), demain);
    Issue cloture = executer("", {"--cloturer"});
    EXPECT_EQ(cloture.statut, 1);
    EXPECT_EQ(cloture.erreurs, "magasin : le " + aujourdhui() +
                                   " est passé : le journal a des enregistrements du 2999-01-01, "
                                   "qui le suit ; rien n'est clos.\n");
}

// Ce que la vérification voit dans un journal chaîné sans faute d'empreinte : chaque règle de
// la numérotation, des jours et des clôtures, avec la ligne en cause.
struct CasRegle {
    const char* nom;
    std::vector<std::string> corps; // après le début de la chaîne, du 2026-12-30
    int ligne;
    const char* faute;
};

void PrintTo(const CasRegle& cas, std::ostream* os)
{
    *os << cas.nom;
}

class Regle : public Chaine, public testing::WithParamInterface<CasRegle> {};

TEST_P(Regle, EstDiteAvecSaLigne)
{
    const CasRegle& cas = GetParam();
    std::vector<std::string> corps{debutChaine("2026-12-30")};
    corps.insert(corps.end(), cas.corps.begin(), cas.corps.end());
    poser("commandes.txt", journalChaine(corps));
    Issue v = verifier();
    EXPECT_EQ(v.statut, 1);
    EXPECT_EQ(v.erreurs, "magasin : donnee/commandes.txt, ligne " + std::to_string(cas.ligne) +
                             " : " + cas.faute + ".\n");
}

const std::string C1 = "1 2026-12-30T10:00:00+0100 5 0 10.00 1.00 0.00";
const std::string C2_LENDEMAIN = "2 2026-12-31T10:00:00+0100 5 0 1.00 0.10 0.00";
const std::string CLOS_30 = "cloture jour 2026-12-30 2026-12-30T20:00:00+0100 1 10.00 0.00 "
                            "0.00 0.00 10.00";

INSTANTIATE_TEST_SUITE_P(
    Journaux, Regle,
    testing::Values(
        CasRegle{"NumeroQuiSaute",
                 {C1, "3 2026-12-30T11:00:00+0100 5 0 1.00 0.10 0.00"},
                 4,
                 "numéro qui ne suit pas le précédent : une commande manque ou se répète"},
        CasRegle{"JourNonClos",
                 {C1, C2_LENDEMAIN},
                 4,
                 "daté d'un jour suivant, le jour précédent n'étant pas clos"},
        CasRegle{"DansUnJourClos",
                 {C1, CLOS_30, "2 2026-12-30T21:00:00+0100 5 0 1.00 0.10 0.00"},
                 5,
                 "daté d'un jour déjà clos, ou d'avant l'enregistrement précédent"},
        CasRegle{
            "ClotureFausse",
            {C1, "cloture jour 2026-12-30 2026-12-30T20:00:00+0100 1 9.99 0.00 0.00 0.00 10.00"},
            4,
            "clôture dont les figures ne sont pas celles des enregistrements qu'elle clôt"},
        CasRegle{
            "PerpetuelFaux",
            {C1, "cloture jour 2026-12-30 2026-12-30T20:00:00+0100 1 10.00 0.00 0.00 0.00 0.00"},
            4,
            "clôture dont les figures ne sont pas celles des enregistrements qu'elle clôt"},
        CasRegle{"MoisAvantSonJour",
                 {C1, "cloture mois 2026-12 2026-12-31T20:00:00+0100 1 10.00 0.00 0.00 0.00 "
                      "10.00"},
                 4,
                 "daté d'un jour suivant, le jour précédent n'étant pas clos"},
        CasRegle{"MoisNonClos",
                 {C1, CLOS_30, "2 2027-01-02T10:00:00+0100 5 0 1.00 0.10 0.00"},
                 5,
                 "hors de l'ordre des clôtures : un mois ou une année d'avant n'est pas clos, ou "
                 "la période l'est déjà"},
        CasRegle{"DeuxDebuts",
                 {C1, debutChaine("2026-12-30")},
                 4,
                 "début de chaîne qui ne dit pas ce qui le précède"},
        CasRegle{"LigneInconnue",
                 {C1, "remise 2026-12-30T12:00:00+0100 5.00"},
                 4,
                 "ligne qui n'est pas un enregistrement du journal"}),
    [](const testing::TestParamInfo<CasRegle>& info) { return std::string(info.param.nom); });

// Un journal né au format 2 est chaîné dès sa première ligne : une ligne sans empreinte, ou
// plus longue que tout enregistrement, y est une faute, à sa ligne.
TEST_F(Chaine, UnJournalDuFormat2NAPasDeLigneDAvant)
{
    for (const std::string& ligne : {std::string("1 2026-12-30T10:00:00+0100 5 0 10.00 1.00 0.00"),
                                     std::string(300000, 'a')}) {
        poser("commandes.txt", PREMIERE_LIGNE_JOURNAL + ligne + "\n");
        Issue v = verifier();
        EXPECT_EQ(v.statut, 1);
        EXPECT_EQ(v.erreurs, "magasin : donnee/commandes.txt, ligne 2 : ligne qui n'est pas un "
                             "enregistrement du journal.\n");
    }
}

// Un journal d'avant la chaîne la reçoit à sa suite, ses lignes prises telles qu'elles sont :
// son dernier numéro et la somme de ses totaux ouvrent la chaîne, et la vérification voit
// ensuite une somme changée.
TEST_F(Chaine, UnJournalDAvantLaChaineLaRecoitASaSuite)
{
    const std::string ancien =
        ENTETE_FORMAT_1 + "1 2026-12-24T10:00:00+0100 5 0 10.00 1.00 0.00\n" +
        "note du comptoir\n" + "2 2026-12-24T11:00:00+0100 5 0 2.50 0.25 0.00\n";
    poser("commandes.txt", ancien);
    ASSERT_EQ(commander().statut, 0);
    std::vector<std::string> lignes = lignesDe(journal());
    ASSERT_EQ(lignes.size(), 6U);
    EXPECT_EQ(joindre({lignes.begin(), lignes.begin() + 4}), ancien);
    EXPECT_TRUE(
        std::regex_match(corpsDe(lignes[4]), std::regex("chaine 2 [0-9T:+-]{24} 2 12\\.50")))
        << lignes[4];
    EXPECT_TRUE(sansDates(lignes[5]).starts_with("3 DATE " + DETAIL_4)) << lignes[5];
    EXPECT_EQ(verifier().statut, 0);
    std::string change = journal();
    change.replace(change.find(" 10.00 "), 7, " 11.00 ");
    poser("commandes.txt", change);
    Issue v = verifier();
    EXPECT_EQ(v.statut, 1);
    EXPECT_EQ(v.erreurs, "magasin : donnee/commandes.txt, ligne 5 : début de chaîne qui ne dit "
                         "pas ce qui le précède.\n");
}

// La cagnotte d'un client après chaque commande est, au centime, celle d'avant plus le crédit
// et moins la déduction que la commande porte, sous les deux règles, même quand les crédits
// tombent entre deux centimes.
TEST_F(Chaine, LaCagnotteSuitLesCommandesAuCentime)
{
    poser("articles.txt", catalogue({{7, 1, 1, 0.35}, {8, 1, 1, 8.35}, {9, 1, 1, 1.15}}));
    // 0,01 plus 10 % de 1,15 : 0,125, que le registre écrit 0,12 ; le crédit est de 0,11.
    poser("client.txt", registre({{4, 0.01F}}));
    auto centimes = [](const std::string& montant) {
        std::string chiffres = montant;
        chiffres.erase(chiffres.find('.'), 1);
        return std::stoll(chiffres);
    };
    auto cagnotte = [&] {
        std::istringstream ligne(lireFichier(dossier / "donnee" / "client.txt"));
        std::string numero;
        std::string montant;
        ligne >> numero >> montant;
        return centimes(montant);
    };
    struct Passage {
        const char* regle;
        const char* panier;
        const char* caisse;
    };
    for (const Passage& passage :
         {Passage{"--cagnotte=ajout", "2\n9\n1\n", "9\n0\n"},
          Passage{"--cagnotte=ajout", "2\n7\n1\n2\n7\n1\n2\n7\n1\n", "9\n1\n0.05\n"},
          Passage{"--cagnotte=ajout", "2\n8\n3\n2\n7\n5\n", "9\n1\n0.05\n"},
          Passage{"--cagnotte=paiement", "2\n8\n3\n2\n7\n5\n", "9\n1\n0.05\n"},
          Passage{"--cagnotte=paiement", "2\n9\n1\n", "9\n0\n"}}) {
        long long avant = cagnotte();
        Processus p = lancer(dossier, {.arguments = {"--client", passage.regle}});
        ecrire(p, "4\n0\n100\n100\n" + std::string(passage.panier) + passage.caisse);
        ASSERT_EQ(finir(p), 0) << p.erreursRecues;
        std::vector<std::string> champs;
        std::istringstream derniere(lignesDe(journal()).back());
        for (std::string champ; derniere >> champ;) {
            champs.push_back(champ);
        }
        ASSERT_GE(champs.size(), 7U);
        EXPECT_EQ(cagnotte(), avant + centimes(champs[5]) - centimes(champs[6]))
            << passage.regle << " " << passage.panier << " : " << lignesDe(journal()).back();
    }
    EXPECT_EQ(verifier().statut, 0);
}

// Une tête qui ne se lit plus (écrasée) ne laisse rien ajouter ni reprendre, et le dit.
TEST_F(Chaine, UneTeteIllisibleArreteLesAjouts)
{
    ASSERT_EQ(commander().statut, 0);
    std::string avant = journal();
    ecrireFichier(dossier / "commandes.tete", "n'importe quoi\n");
    const std::string illisible =
        "magasin : commandes.tete ne se lit pas comme une tête de journal : rien n'est ajouté "
        "à donnee/commandes.txt. Remettez-la depuis la copie de la nuit ; l'effacer fait "
        "relire tout le journal, qui devient sa seule garantie.\n";
    Issue refus = commander();
    EXPECT_EQ(refus.statut, 1);
    EXPECT_TRUE(refus.erreurs.starts_with(illisible)) << refus.erreurs;
    EXPECT_EQ(journal(), avant);
    for (const char* action : {"--verifier", "--reprendre", "--commandes", "--cloturer"}) {
        Issue i = executer("", {action});
        EXPECT_EQ(i.statut, 1) << action;
        EXPECT_EQ(i.erreurs, illisible) << action;
    }
    EXPECT_EQ(journal(), avant);
}

// Le bureau d'un magasin dont le journal a été déplacé l'apprend en ouvrant, et finit en échec.
TEST_F(Chaine, LeBureauApprendQueLeJournalManque)
{
    ASSERT_EQ(commander().statut, 0);
    fs::rename(dossier / "donnee" / "commandes.txt", dossier / "ailleurs.txt");
    Issue bureau = executer("9\n", {"--responsable"});
    EXPECT_EQ(bureau.statut, 1);
    EXPECT_TRUE(bureau.erreurs.starts_with(DESACCORD + "1, empreinte ")) << bureau.erreurs;
    EXPECT_TRUE(bureau.sortie.ends_with(FIN_RESP)) << bureau.sortie;
}

} // namespace
