// Les signaux du programme et l'attente d'une saisie : le seul endroit qui pose un
// gestionnaire, et l'état qu'il partage avec le reste du programme.
#pragma once

// Ce que les signaux font, selon l'exécution.
enum class Signaux {
    Seance, // SIGHUP et SIGTERM finissent la séance comme la fin de l'entrée
    Borne,  // de même, et tout ce que le clavier peut envoyer est ignoré
    Suivi,  // SIGINT, SIGTERM et SIGHUP arrêtent une liste qui suit le journal
    Tenue,  // une écriture du journal : un signal l'arrête entière ou pas du tout, un
            // fichier trop grand ou un tube fermé sont des erreurs
};

void preparerSignaux(Signaux signaux);

// Vrai quand un signal de fin est arrivé : l'entrée est alors finie.
bool finDemandee();
// Vrai quand un signal de fin a trouvé une sortie bloquée, et l'a jetée.
bool sortieJetee();

// L'inactivité d'une borne : secondes sans saisie qui ferment une séance ouverte (0 : jamais).
// ouvrirEcheance la fait compter (le numéro du client est accepté), fermerEcheance l'arrête et
// rend la sortie si l'échéance l'a jetée. Sans preparerInactivite, rien ne compte.
void preparerInactivite(int secondes);
void ouvrirEcheance();
void fermerEcheance();

// Attend qu'une saisie arrive sur l'entrée standard ; faux, après l'avoir dit, quand la séance
// ouverte est restée trop longtemps sans saisie. Toujours vrai hors séance. La lecture du
// clavier l'appelle avant chaque caractère.
bool attendreSaisie();
