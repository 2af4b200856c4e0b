#!/usr/bin/env python3
"""Writes resources/lang/lang.txt, the installer's translation table, from the rows below.

Usage: make_lang_table.py [--check]
  (no option)  write the table
  --check      fail unless the table on disk is exactly what the rows produce

Format: UTF-8 without byte-order mark, CR LF after every line, fields joined by "," and a
"," after the last one. There is no quoting, so a translation must never contain an ASCII
comma (use the full-width comma or rephrase). Column order is the installer's language
order below; column 0 is the English text exactly as the program looks it up.

The two "this folder, ..." rows are kept as they always were: their English text has a
comma, so the reader splits the key there and shifts every translation one column right.
The program never looks those keys up.
"""

import pathlib
import sys

LANGUAGES = ["vi", "ja", "ko", "de", "fr", "es", "it", "pt", "es_Es", "zh-Hant", "pl", "pt-br", "ar"]

NBSP = "\u00a0"

# The two rows whose English text carries a comma (see the module comment).
SPLIT_KEY_ROWS = {
    "Pilvo does not have permission to read or write to this folder, please select a different path.",
    "Pilvo does not have permission to read or write to this folder, please choose another folder.",
}

CANCEL_TITLE = [
    "Bạn sắp hủy quá trình cài đặt.",
    "インストールをキャンセルしようとしています。",
    "설치를 취소하려고 합니다.",
    "Sie brechen die Installation gerade ab.",
    "Vous êtes sur le point d’annuler l’installation.",
    "Está a punto de cancelar la instalación.",
    "Stai per annullare l'installazione.",
    "Está prestes a cancelar a instalação.",
    "Estás a punto de cancelar la instalación.",
    "您即將取消安裝。",
    "Zamierzasz anulować instalację.",
    "Você está prestes a cancelar a instalação.",
    "أنت على وشك إلغاء التثبيت.",
]

NO_PERMISSION_PATH = [
    "Pilvo không có quyền đọc hoặc ghi vào thư mục này. Vui lòng chọn đường dẫn khác.",
    "Pilvo にはこのフォルダーの読み取りまたは書き込みの権限がありません。別のパスを選択してください。",
    "Pilvo에 이 폴더의 읽기 또는 쓰기 권한이 없습니다. 다른 경로를 선택하세요.",
    "Pilvo hat keine Lese- oder Schreibberechtigung für diesen Ordner. Bitte wählen Sie einen anderen Pfad.",
    "Pilvo n’a pas l’autorisation de lire ou d’écrire dans ce dossier. Veuillez choisir un autre chemin.",
    "Pilvo no tiene permiso para leer ni escribir en esta carpeta. Seleccione otra ruta.",
    "Pilvo non dispone dell'autorizzazione per leggere o scrivere in questa cartella. Seleziona un percorso diverso.",
    "O Pilvo não tem permissão para ler ou escrever nesta pasta. Selecione outro caminho.",
    "Pilvo no tiene permiso para leer ni escribir en esta carpeta. Selecciona otra ruta.",
    "Pilvo 沒有讀取或寫入此資料夾的權限。請選擇其他路徑。",
    "Program Pilvo nie ma uprawnień do odczytu ani zapisu w tym folderze. Wybierz inną ścieżkę.",
    "O Pilvo não tem permissão para ler ou gravar nesta pasta. Selecione outro caminho.",
    "لا يملك Pilvo إذن القراءة أو الكتابة في هذا المجلد. يُرجى اختيار مسار مختلف.",
]

NO_PERMISSION_FOLDER = [
    "Pilvo không có quyền đọc hoặc ghi vào thư mục này. Vui lòng chọn thư mục khác.",
    "Pilvo にはこのフォルダーの読み取りまたは書き込みの権限がありません。別のフォルダーを選択してください。",
    "Pilvo에 이 폴더의 읽기 또는 쓰기 권한이 없습니다. 다른 폴더를 선택하세요.",
    "Pilvo hat keine Lese- oder Schreibberechtigung für diesen Ordner. Bitte wählen Sie einen anderen Ordner.",
    "Pilvo n’a pas l’autorisation de lire ou d’écrire dans ce dossier. Veuillez choisir un autre dossier.",
    "Pilvo no tiene permiso para leer ni escribir en esta carpeta. Seleccione otra carpeta.",
    "Pilvo non dispone dell'autorizzazione per leggere o scrivere in questa cartella. Seleziona un'altra cartella.",
    "O Pilvo não tem permissão para ler ou escrever nesta pasta. Selecione outra pasta.",
    "Pilvo no tiene permiso para leer ni escribir en esta carpeta. Selecciona otra carpeta.",
    "Pilvo 沒有讀取或寫入此資料夾的權限。請選擇其他資料夾。",
    "Program Pilvo nie ma uprawnień do odczytu ani zapisu w tym folderze. Wybierz inny folder.",
    "O Pilvo não tem permissão para ler ou gravar nesta pasta. Selecione outra pasta.",
    "لا يملك Pilvo إذن القراءة أو الكتابة في هذا المجلد. يُرجى اختيار مجلد آخر.",
]

# The 31 interface texts, in table order: (English key, [vi, ja, ko, de, fr, es, it, pt,
# es_Es, zh-Hant, pl, pt-br, ar]).
INTERFACE_ROWS = [
    ("Downloading", [
        "Đang tải xuống", "ダウンロード中", "다운로드 중", "Wird heruntergeladen",
        "Téléchargement", "Descargando", "Download in corso", "A transferir", "Descargando",
        "正在下載", "Pobieranie", "Baixando", "جارٍ التنزيل"]),
    ("Installing", [
        "Đang cài đặt", "インストール中", "설치 중", "Wird installiert", "Installation",
        "Instalando", "Installazione in corso", "A instalar", "Instalando", "正在安裝",
        "Instalowanie", "Instalando", "جارٍ التثبيت"]),
    ("Licensing Agreement", [
        "Thỏa thuận cấp phép", "使用許諾契約", "라이선스 계약", "Lizenzvertrag",
        "Contrat de licence", "Contrato de licencia", "Contratto di licenza",
        "Contrato de licença", "Contrato de licencia", "授權合約", "Umowa licencyjna",
        "Contrato de licença", "اتفاقية الترخيص"]),
    ("Print", [
        "In", "印刷", "인쇄", "Drucken", "Imprimer", "Imprimir", "Stampa", "Imprimir",
        "Imprimir", "列印", "Drukuj", "Imprimir", "طباعة"]),
    ("Save", [
        "Lưu", "保存", "저장", "Speichern", "Enregistrer", "Guardar", "Salva", "Guardar",
        "Guardar", "儲存", "Zapisz", "Salvar", "حفظ"]),
    ("I Agree", [
        "Tôi đồng ý", "同意する", "동의함", "Ich stimme zu", "J’accepte", "Acepto", "Accetto",
        "Aceito", "Acepto", "我同意", "Akceptuję", "Concordo", "أوافق"]),
    ("Disagree", [
        "Không đồng ý", "同意しない", "동의 안 함", "Ablehnen", "Je refuse", "No acepto",
        "Non accetto", "Não aceito", "No acepto", "不同意", "Nie akceptuję", "Não concordo",
        "لا أوافق"]),
    ("Welcome to Pilvo", [
        "Chào mừng bạn đến với Pilvo", "Pilvo へようこそ", "Pilvo에 오신 것을 환영합니다",
        "Willkommen bei Pilvo", "Bienvenue dans Pilvo", "Bienvenido a Pilvo",
        "Benvenuto in Pilvo", "Bem-vindo ao Pilvo", "Bienvenido a Pilvo", "歡迎使用 Pilvo",
        "Witamy w Pilvo", "Bem-vindo ao Pilvo", "مرحبًا بك في Pilvo"]),
    ("Insufficient disk space", [
        "Không đủ dung lượng ổ đĩa", "ディスクの空き容量が不足しています", "디스크 공간이 부족합니다",
        "Nicht genügend Speicherplatz", "Espace disque insuffisant",
        "Espacio en disco insuficiente", "Spazio su disco insufficiente",
        "Espaço em disco insuficiente", "Espacio en disco insuficiente", "磁碟空間不足",
        "Za mało miejsca na dysku", "Espaço em disco insuficiente", "مساحة القرص غير كافية"]),
    ("Failed to download Pilvo. Please click Download to try again.", [
        "Không thể tải xuống Pilvo. Vui lòng nhấp vào Tải xuống để thử lại.",
        "Pilvo のダウンロードに失敗しました。[ダウンロード] をクリックしてもう一度お試しください。",
        "Pilvo를 다운로드하지 못했습니다. [다운로드]를 클릭하여 다시 시도하세요.",
        "Pilvo konnte nicht heruntergeladen werden. Klicken Sie für einen neuen Versuch auf „Herunterladen“.",
        "Échec du téléchargement de Pilvo. Cliquez sur Télécharger pour réessayer.",
        "No se pudo descargar Pilvo. Haga clic en Descargar para volver a intentarlo.",
        "Impossibile scaricare Pilvo. Fai clic su Scarica per riprovare.",
        "Não foi possível transferir o Pilvo. Clique em Transferir para tentar novamente.",
        "No se ha podido descargar Pilvo. Haz clic en Descargar para volver a intentarlo.",
        "無法下載 Pilvo。請按一下「下載」再試一次。",
        "Nie udało się pobrać programu Pilvo. Kliknij Pobierz i spróbuj ponownie.",
        "Falha ao baixar o Pilvo. Clique em Baixar para tentar novamente.",
        "فشل تنزيل Pilvo. يُرجى النقر على \"تنزيل\" للمحاولة مرة أخرى."]),
    ("Failed to install Pilvo. Please click Install to try again.", [
        "Không thể cài đặt Pilvo. Vui lòng nhấp vào Cài đặt để thử lại.",
        "Pilvo のインストールに失敗しました。[インストール] をクリックしてもう一度お試しください。",
        "Pilvo를 설치하지 못했습니다. [설치]를 클릭하여 다시 시도하세요.",
        "Pilvo konnte nicht installiert werden. Klicken Sie für einen neuen Versuch auf „Installieren“.",
        "Échec de l’installation de Pilvo. Cliquez sur Installer pour réessayer.",
        "No se pudo instalar Pilvo. Haga clic en Instalar para volver a intentarlo.",
        "Impossibile installare Pilvo. Fai clic su Installa per riprovare.",
        "Não foi possível instalar o Pilvo. Clique em Instalar para tentar novamente.",
        "No se ha podido instalar Pilvo. Haz clic en Instalar para volver a intentarlo.",
        "無法安裝 Pilvo。請按一下「安裝」再試一次。",
        "Nie udało się zainstalować programu Pilvo. Kliknij Zainstaluj i spróbuj ponownie.",
        "Falha ao instalar o Pilvo. Clique em Instalar para tentar novamente.",
        "فشل تثبيت Pilvo. يُرجى النقر على \"تثبيت\" للمحاولة مرة أخرى."]),
    ("Select the software installation language", [
        "Chọn ngôn ngữ cài đặt phần mềm", "ソフトウェアのインストール言語を選択",
        "소프트웨어 설치 언어 선택", "Installationssprache der Software auswählen",
        "Sélectionnez la langue d’installation du logiciel",
        "Seleccione el idioma de instalación del software",
        "Seleziona la lingua di installazione del software",
        "Selecione o idioma de instalação do software",
        "Selecciona el idioma de instalación del software", "選擇軟體安裝語言",
        "Wybierz język instalacji oprogramowania",
        "Selecione o idioma de instalação do software", "اختر لغة تثبيت البرنامج"]),
    ("You're about to cancel the installation.", CANCEL_TITLE),
    ("Pilvo won't be installed on your computer. Quit anyway?", [
        "Pilvo sẽ không được cài đặt trên máy tính của bạn. Bạn vẫn muốn thoát?",
        "Pilvo はコンピューターにインストールされません。それでも終了しますか？",
        "Pilvo가 컴퓨터에 설치되지 않습니다. 그래도 종료하시겠습니까?",
        "Pilvo wird nicht auf Ihrem Computer installiert. Trotzdem beenden?",
        "Pilvo ne sera pas installé sur votre ordinateur. Quitter quand même" + NBSP + "?",
        "Pilvo no se instalará en su computadora. ¿Desea salir de todos modos?",
        "Pilvo non verrà installato sul computer. Uscire comunque?",
        "O Pilvo não será instalado no seu computador. Sair mesmo assim?",
        "Pilvo no se instalará en tu ordenador. ¿Quieres salir de todos modos?",
        "Pilvo 將不會安裝到您的電腦上。仍要結束嗎？",
        "Program Pilvo nie zostanie zainstalowany na tym komputerze. Czy mimo to zakończyć?",
        "O Pilvo não será instalado no seu computador. Sair mesmo assim?",
        "لن يتم تثبيت Pilvo على جهاز الكمبيوتر الخاص بك. هل تريد الخروج على أي حال؟"]),
    ("Continue", [
        "Tiếp tục", "続行", "계속", "Fortsetzen", "Continuer", "Continuar", "Continua",
        "Continuar", "Continuar", "繼續", "Kontynuuj", "Continuar", "متابعة"]),
    ("Exit", [
        "Thoát", "終了", "종료", "Beenden", "Quitter", "Salir", "Esci", "Sair", "Salir", "結束",
        "Zakończ", "Sair", "خروج"]),
    ("Installation Location", [
        "Vị trí cài đặt", "インストール先", "설치 위치", "Installationsordner",
        "Emplacement d’installation", "Ubicación de instalación", "Percorso di installazione",
        "Localização da instalação", "Ubicación de instalación", "安裝位置",
        "Lokalizacja instalacji", "Local de instalação", "موقع التثبيت"]),
    ("Install", [
        "Cài đặt", "インストール", "설치", "Installieren", "Installer", "Instalar", "Installa",
        "Instalar", "Instalar", "安裝", "Zainstaluj", "Instalar", "تثبيت"]),
    ("\"%s\" is currently running. Please quit or close the application before trying again.", [
        "\"%s\" đang chạy. Vui lòng thoát hoặc đóng ứng dụng trước khi thử lại.",
        "「%s」が実行中です。アプリケーションを終了するか閉じてから、もう一度お試しください。",
        "\"%s\"이(가) 실행 중입니다. 애플리케이션을 종료하거나 닫은 후 다시 시도하세요.",
        "„%s“ wird gerade ausgeführt. Beenden oder schließen Sie die Anwendung und versuchen Sie es dann erneut.",
        "«" + NBSP + "%s" + NBSP + "» est en cours d’exécution. Quittez ou fermez l’application avant de réessayer.",
        "\"%s\" se está ejecutando. Salga de la aplicación o ciérrela antes de volver a intentarlo.",
        "\"%s\" è in esecuzione. Esci o chiudi l'applicazione prima di riprovare.",
        "\"%s\" está em execução. Saia ou feche a aplicação antes de tentar novamente.",
        "«%s» se está ejecutando. Sal de la aplicación o ciérrala antes de volver a intentarlo.",
        "「%s」正在執行。請先結束或關閉該應用程式後再試一次。",
        "Aplikacja „%s” jest uruchomiona. Zakończ lub zamknij ją przed ponowną próbą.",
        "\"%s\" está em execução. Saia ou feche o aplicativo antes de tentar novamente.",
        "التطبيق \"%s\" قيد التشغيل حاليًا. يُرجى إنهاؤه أو إغلاقه قبل المحاولة مرة أخرى."]),
    ("Cancel", [
        "Hủy", "キャンセル", "취소", "Abbrechen", "Annuler", "Cancelar", "Annulla", "Cancelar",
        "Cancelar", "取消", "Anuluj", "Cancelar", "إلغاء"]),
    # "OK" is the word these languages' own dialogs use.
    ("OK", [
        "OK", "OK", "확인", "OK", "OK", "Aceptar", "OK", "OK", "Aceptar", "確定", "OK", "OK",
        "موافق"]),
    ("Pilvo does not have permission to read or write to this folder. please select a different path.",
     NO_PERMISSION_PATH),
    ("Disk space is insufficient. Please move the package pilvo%packname1 to another disk and then download it again.", [
        "Không đủ dung lượng ổ đĩa. Vui lòng di chuyển gói pilvo%packname1 sang ổ đĩa khác rồi tải xuống lại.",
        "ディスクの空き容量が不足しています。パッケージ pilvo%packname1 を別のディスクに移動してから、もう一度ダウンロードしてください。",
        "디스크 공간이 부족합니다. 패키지 pilvo%packname1을(를) 다른 디스크로 옮긴 후 다시 다운로드하세요.",
        "Nicht genügend Speicherplatz. Verschieben Sie das Paket pilvo%packname1 auf ein anderes Laufwerk und laden Sie es dann erneut herunter.",
        "Espace disque insuffisant. Déplacez le paquet pilvo%packname1 vers un autre disque puis téléchargez-le à nouveau.",
        "Espacio en disco insuficiente. Mueva el paquete pilvo%packname1 a otro disco y vuelva a descargarlo.",
        "Spazio su disco insufficiente. Sposta il pacchetto pilvo%packname1 su un altro disco e poi scaricalo di nuovo.",
        "Espaço em disco insuficiente. Mova o pacote pilvo%packname1 para outro disco e transfira-o novamente.",
        "Espacio en disco insuficiente. Mueve el paquete pilvo%packname1 a otro disco y vuelve a descargarlo.",
        "磁碟空間不足。請將安裝套件 pilvo%packname1 移至其他磁碟後再重新下載。",
        "Za mało miejsca na dysku. Przenieś pakiet pilvo%packname1 na inny dysk i pobierz go ponownie.",
        "Espaço em disco insuficiente. Mova o pacote pilvo%packname1 para outro disco e baixe-o novamente.",
        "مساحة القرص غير كافية. يُرجى نقل الحزمة pilvo%packname1 إلى قرص آخر ثم تنزيلها مرة أخرى."]),
    ("Seems like the installer package got a little lost. Let's grab a new one from our official website and give it another go!", [
        "Có vẻ như gói cài đặt đã bị thất lạc. Hãy tải gói mới từ trang web chính thức của chúng tôi và thử lại nhé!",
        "インストールパッケージが見つからなくなったようです。公式サイトから新しいパッケージを入手して、もう一度お試しください。",
        "설치 패키지를 찾을 수 없는 것 같습니다. 공식 웹사이트에서 새 패키지를 받아 다시 시도해 보세요!",
        "Das Installationspaket scheint verloren gegangen zu sein. Holen Sie sich ein neues von unserer offiziellen Website und versuchen Sie es noch einmal!",
        "Il semble que le paquet d’installation se soit égaré. Téléchargez-en un nouveau sur notre site officiel et réessayez" + NBSP + "!",
        "Parece que el paquete de instalación se extravió. ¡Descargue uno nuevo desde nuestro sitio web oficial e inténtelo de nuevo!",
        "Sembra che il pacchetto di installazione si sia perso. Scaricane uno nuovo dal nostro sito ufficiale e riprova!",
        "Parece que o pacote de instalação se perdeu. Transfira um novo a partir do nosso site oficial e tente novamente!",
        "Parece que el paquete de instalación se ha extraviado. ¡Descarga uno nuevo desde nuestra web oficial y vuelve a intentarlo!",
        "安裝套件似乎遺失了。請從我們的官方網站取得新的安裝套件後再試一次！",
        "Pakiet instalacyjny chyba gdzieś się zagubił. Pobierz nowy z naszej oficjalnej strony i spróbuj ponownie!",
        "Parece que o pacote de instalação se perdeu. Baixe um novo no nosso site oficial e tente de novo!",
        "يبدو أن حزمة التثبيت قد فُقدت. لنحصل على حزمة جديدة من موقعنا الرسمي ونحاول مرة أخرى!"]),
    ("Error", [
        "Lỗi", "エラー", "오류", "Fehler", "Erreur", "Error", "Errore", "Erro", "Error", "錯誤",
        "Błąd", "Erro", "خطأ"]),
    ("Select the installation language for the software", [
        "Chọn ngôn ngữ cài đặt cho phần mềm", "ソフトウェアのインストール言語を選択してください",
        "소프트웨어의 설치 언어를 선택하세요", "Wählen Sie die Installationssprache der Software",
        "Sélectionnez la langue d’installation du logiciel",
        "Seleccione el idioma de instalación del software",
        "Seleziona la lingua di installazione del software",
        "Selecione o idioma de instalação do software",
        "Selecciona el idioma de instalación del software", "請選擇軟體的安裝語言",
        "Wybierz język instalacji oprogramowania",
        "Selecione o idioma de instalação do software", "اختر لغة التثبيت للبرنامج"]),
    ("You\u2019re about to cancel the installation.", CANCEL_TITLE),
    ("Pilvo does not have permission to read or write to this folder, please select a different path.",
     NO_PERMISSION_PATH),
    ("Pilvo does not have permission to read or write to this folder, please choose another folder.",
     NO_PERMISSION_FOLDER),
    ("\"Pilvo\" is currently running. Please quit or close the application before trying again.", [
        "\"Pilvo\" đang chạy. Vui lòng thoát hoặc đóng ứng dụng trước khi thử lại.",
        "「Pilvo」が実行中です。アプリケーションを終了するか閉じてから、もう一度お試しください。",
        "\"Pilvo\"가 실행 중입니다. 애플리케이션을 종료하거나 닫은 후 다시 시도하세요.",
        "„Pilvo“ wird gerade ausgeführt. Beenden oder schließen Sie die Anwendung und versuchen Sie es dann erneut.",
        "«" + NBSP + "Pilvo" + NBSP + "» est en cours d’exécution. Quittez ou fermez l’application avant de réessayer.",
        "\"Pilvo\" se está ejecutando. Salga de la aplicación o ciérrela antes de volver a intentarlo.",
        "\"Pilvo\" è in esecuzione. Esci o chiudi l'applicazione prima di riprovare.",
        "O \"Pilvo\" está em execução. Saia ou feche a aplicação antes de tentar novamente.",
        "«Pilvo» se está ejecutando. Sal de la aplicación o ciérrala antes de volver a intentarlo.",
        "「Pilvo」正在執行。請先結束或關閉該應用程式後再試一次。",
        "Program „Pilvo” jest uruchomiony. Zakończ lub zamknij aplikację przed ponowną próbą.",
        "O \"Pilvo\" está em execução. Saia ou feche o aplicativo antes de tentar novamente.",
        "التطبيق \"Pilvo\" قيد التشغيل حاليًا. يُرجى إنهاؤه أو إغلاقه قبل المحاولة مرة أخرى."]),
    # The quit confirmation's title: a key of its own, so the title can be worded apart from
    # the plain sentence.
    ("modify_You're about to cancel the installation.", CANCEL_TITLE),
]

# The 26 product captions: the eight feature names under the install page's slides, the
# two headline lines of its last slide, then further slogans and headings.
FEATURE_NAMES = [
    ("Layers and Masks", [
        "Lớp và mặt nạ", "レイヤーとマスク", "레이어 및 마스크", "Ebenen und Masken",
        "Calques et masques", "Capas y máscaras", "Livelli e maschere", "Camadas e máscaras",
        "Capas y máscaras", "圖層與遮色片", "Warstwy i maski", "Camadas e máscaras",
        "الطبقات والأقنعة"]),
    ("AI Background Removal", [
        "Tách nền bằng AI", "AI による背景除去", "AI 배경 제거", "KI-Hintergrundentfernung",
        "Détourage par IA", "Eliminación de fondo con IA",
        "Rimozione dello sfondo con IA", "Remoção de fundo com IA",
        "Eliminación de fondo con IA", "AI 去除背景", "Usuwanie tła za pomocą AI",
        "Remoção de fundo com IA", "إزالة الخلفية بالذكاء الاصطناعي"]),
    ("Portrait Retouching", [
        "Chỉnh sửa chân dung", "ポートレート補正", "인물 사진 보정", "Porträtretusche",
        "Retouche de portraits", "Retoque de retratos", "Ritocco dei ritratti",
        "Retoque de retratos", "Retoque de retratos", "人像修飾", "Retusz portretów",
        "Retoque de retratos", "تنقيح الصور الشخصية"]),
    ("Filters and Effects", [
        "Bộ lọc và hiệu ứng", "フィルターとエフェクト", "필터 및 효과", "Filter und Effekte",
        "Filtres et effets", "Filtros y efectos", "Filtri ed effetti", "Filtros e efeitos",
        "Filtros y efectos", "濾鏡與特效", "Filtry i efekty", "Filtros e efeitos",
        "الفلاتر والتأثيرات"]),
    ("Color Correction", [
        "Hiệu chỉnh màu sắc", "色補正", "색상 보정", "Farbkorrektur", "Correction des couleurs",
        "Corrección de color", "Correzione del colore", "Correção de cor", "Corrección de color",
        "色彩校正", "Korekcja kolorów", "Correção de cores", "تصحيح الألوان"]),
    ("RAW Photo Editing", [
        "Chỉnh sửa ảnh RAW", "RAW 現像", "RAW 사진 편집", "RAW-Bearbeitung",
        "Retouche de photos RAW", "Edición de fotos RAW", "Modifica di foto RAW",
        "Edição de fotografias RAW", "Edición de fotos RAW", "RAW 相片編輯", "Edycja zdjęć RAW",
        "Edição de fotos RAW", "تحرير صور RAW"]),
    ("Batch Processing", [
        "Xử lý hàng loạt", "一括処理", "일괄 처리", "Stapelverarbeitung", "Traitement par lots",
        "Procesamiento por lotes", "Elaborazione in serie", "Processamento em lote",
        "Procesamiento por lotes", "批次處理", "Przetwarzanie wsadowe", "Processamento em lote",
        "المعالجة المجمّعة"]),
    ("Collage Templates", [
        "Mẫu ghép ảnh", "コラージュテンプレート", "콜라주 템플릿", "Collagenvorlagen",
        "Modèles de collage", "Plantillas de collage", "Modelli di collage", "Modelos de colagem",
        "Plantillas de collage", "拼貼範本", "Szablony kolaży", "Modelos de colagem",
        "قوالب الصور المجمّعة"]),
]

HEADLINES = [
    ("Explore countless features on your own.", [
        "Tự mình khám phá vô số tính năng.", "数えきれないほどの機能を自由に探索しましょう。",
        "수많은 기능을 직접 살펴보세요.", "Entdecken Sie selbst unzählige Funktionen.",
        "Explorez vous-même d’innombrables fonctions.",
        "Descubra por su cuenta innumerables funciones.",
        "Esplora in autonomia innumerevoli funzionalità.",
        "Explore por si próprio inúmeras funcionalidades.",
        "Descubre por tu cuenta un sinfín de funciones.", "自行探索無數功能。",
        "Odkryj samodzielnie niezliczone funkcje.",
        "Explore por conta própria inúmeros recursos.", "اكتشف بنفسك ميزات لا حصر لها."]),
    ("Unleash your creativity with Pilvo. The possibilities are infinite.", [
        "Giải phóng sức sáng tạo cùng Pilvo. Khả năng là vô hạn.",
        "Pilvo で創造力を解き放ちましょう。可能性は無限大です。",
        "Pilvo로 창의력을 마음껏 펼치세요. 가능성은 무한합니다.",
        "Entfesseln Sie Ihre Kreativität mit Pilvo. Die Möglichkeiten sind grenzenlos.",
        "Libérez votre créativité avec Pilvo. Les possibilités sont infinies.",
        "Libere su creatividad con Pilvo. Las posibilidades son infinitas.",
        "Libera la tua creatività con Pilvo. Le possibilità sono infinite.",
        "Liberte a sua criatividade com o Pilvo. As possibilidades são infinitas.",
        "Da rienda suelta a tu creatividad con Pilvo. Las posibilidades son infinitas.",
        "用 Pilvo 釋放您的創意。可能性無窮無盡。",
        "Uwolnij swoją kreatywność z Pilvo. Możliwości są nieograniczone.",
        "Liberte sua criatividade com o Pilvo. As possibilidades são infinitas.",
        "أطلق العنان لإبداعك مع Pilvo. الإمكانيات لا حدود لها."]),
]

SLOGANS = [
    ("Edit photos like a pro", [
        "Chỉnh sửa ảnh như chuyên gia", "プロのように写真を編集", "전문가처럼 사진 편집",
        "Fotos bearbeiten wie ein Profi", "Retouchez vos photos comme un pro",
        "Edite fotos como un profesional", "Modifica le foto come un professionista",
        "Edite fotografias como um profissional", "Edita fotos como un profesional",
        "像專業人士一樣編輯相片", "Edytuj zdjęcia jak profesjonalista",
        "Edite fotos como um profissional", "حرّر صورك كالمحترفين"]),
    ("Professional tools for everyone", [
        "Công cụ chuyên nghiệp cho mọi người", "誰でも使えるプロ仕様のツール",
        "누구나 쓸 수 있는 전문가용 도구", "Profi-Werkzeuge für alle",
        "Des outils professionnels pour tous", "Herramientas profesionales para todos",
        "Strumenti professionali per tutti", "Ferramentas profissionais para todos",
        "Herramientas profesionales para todos", "人人都能使用的專業工具",
        "Profesjonalne narzędzia dla każdego", "Ferramentas profissionais para todos",
        "أدوات احترافية للجميع"]),
    ("Fast. Simple. Powerful.", [
        "Nhanh. Đơn giản. Mạnh mẽ.", "速い。シンプル。パワフル。", "빠르게. 간편하게. 강력하게.",
        "Schnell. Einfach. Leistungsstark.", "Rapide. Simple. Puissant.",
        "Rápido. Sencillo. Potente.", "Veloce. Semplice. Potente.", "Rápido. Simples. Poderoso.",
        "Rápido. Sencillo. Potente.", "快速。簡單。強大。", "Szybko. Prosto. Skutecznie.",
        "Rápido. Simples. Poderoso.", "سريع. بسيط. قوي."]),
    ("Your photos. Your style.", [
        "Ảnh của bạn. Phong cách của bạn.", "あなたの写真を、あなたらしく。",
        "나의 사진. 나만의 스타일.", "Ihre Fotos. Ihr Stil.", "Vos photos. Votre style.",
        "Sus fotos. Su estilo.", "Le tue foto. Il tuo stile.",
        "As suas fotografias. O seu estilo.", "Tus fotos. Tu estilo.", "你的相片。你的風格。",
        "Twoje zdjęcia. Twój styl.", "Suas fotos. Seu estilo.", "صورك. أسلوبك."]),
    ("Bring old photos back to life", [
        "Làm sống lại những bức ảnh cũ", "古い写真をよみがえらせる", "오래된 사진에 새 생명을",
        "Alten Fotos neues Leben einhauchen", "Redonnez vie à vos vieilles photos",
        "Devuelva la vida a sus fotos antiguas", "Ridai vita alle vecchie foto",
        "Dê nova vida às fotografias antigas", "Devuelve la vida a tus fotos antiguas",
        "讓老照片重獲新生", "Przywróć stare zdjęcia do życia", "Dê vida nova às fotos antigas",
        "أعد الحياة إلى صورك القديمة"]),
    ("Precise selections in seconds", [
        "Vùng chọn chính xác trong vài giây", "数秒で正確に選択", "몇 초 만에 정밀하게 선택",
        "Präzise Auswahlen in Sekunden", "Des sélections précises en quelques secondes",
        "Selecciones precisas en segundos", "Selezioni precise in pochi secondi",
        "Seleções precisas em segundos", "Selecciones precisas en segundos",
        "數秒內完成精準選取", "Precyzyjne zaznaczenia w kilka sekund",
        "Seleções precisas em segundos", "تحديدات دقيقة في ثوانٍ"]),
    ("Object Removal", [
        "Xóa vật thể", "オブジェクトの除去", "개체 제거", "Objekte entfernen",
        "Suppression d’objets", "Eliminación de objetos", "Rimozione di oggetti",
        "Remoção de objetos", "Eliminación de objetos", "物件移除", "Usuwanie obiektów",
        "Remoção de objetos", "إزالة العناصر"]),
    ("Sky Replacement", [
        "Thay bầu trời", "空の置き換え", "하늘 교체", "Himmel austauschen",
        "Remplacement du ciel", "Reemplazo del cielo", "Sostituzione del cielo",
        "Substituição do céu", "Sustitución del cielo", "天空替換", "Zamiana nieba",
        "Substituição do céu", "استبدال السماء"]),
    ("Photo Restoration", [
        "Phục hồi ảnh", "写真の復元", "사진 복원", "Fotorestaurierung", "Restauration de photos",
        "Restauración de fotos", "Restauro fotografico", "Restauro de fotografias",
        "Restauración de fotos", "相片修復", "Renowacja zdjęć", "Restauração de fotos",
        "ترميم الصور"]),
    ("Crop and Resize", [
        "Cắt và đổi kích thước", "切り抜きとサイズ変更", "자르기 및 크기 조정",
        "Zuschneiden und Größe ändern", "Recadrer et redimensionner",
        "Recortar y cambiar el tamaño", "Ritaglia e ridimensiona", "Recortar e redimensionar",
        "Recortar y cambiar el tamaño", "裁切與調整大小", "Kadrowanie i zmiana rozmiaru",
        "Cortar e redimensionar", "القص وتغيير الحجم"]),
    ("Create stunning designs in minutes", [
        "Tạo thiết kế ấn tượng chỉ trong vài phút", "数分で魅力的なデザインを作成",
        "몇 분 만에 멋진 디자인 완성", "Beeindruckende Designs in wenigen Minuten",
        "Créez des visuels époustouflants en quelques minutes",
        "Cree diseños impresionantes en minutos", "Crea grafiche straordinarie in pochi minuti",
        "Crie composições deslumbrantes em minutos", "Crea diseños impresionantes en minutos",
        "幾分鐘內打造驚豔設計", "Twórz zachwycające projekty w kilka minut",
        "Crie artes incríveis em minutos", "أنشئ تصميمات مذهلة في دقائق"]),
    ("Hundreds of ready-made templates", [
        "Hàng trăm mẫu có sẵn", "数百種類のテンプレート", "수백 가지 완성형 템플릿",
        "Hunderte fertige Vorlagen", "Des centaines de modèles prêts à l’emploi",
        "Cientos de plantillas listas para usar", "Centinaia di modelli pronti all'uso",
        "Centenas de modelos prontos a usar", "Cientos de plantillas listas para usar",
        "數百款現成範本", "Setki gotowych szablonów", "Centenas de modelos prontos para usar",
        "مئات القوالب الجاهزة"]),
    ("Export in high resolution", [
        "Xuất ảnh với độ phân giải cao", "高解像度で書き出し", "고해상도로 내보내기",
        "Export in hoher Auflösung", "Exportation en haute résolution",
        "Exportación en alta resolución", "Esportazione in alta risoluzione",
        "Exportação em alta resolução", "Exportación en alta resolución", "以高解析度匯出",
        "Eksport w wysokiej rozdzielczości", "Exportação em alta resolução",
        "التصدير بدقة عالية"]),
    ("Works with all popular image formats", [
        "Hỗ trợ mọi định dạng ảnh phổ biến", "主要な画像形式すべてに対応",
        "모든 주요 이미지 형식 지원", "Unterstützt alle gängigen Bildformate",
        "Compatible avec tous les formats d’image courants",
        "Compatible con todos los formatos de imagen populares",
        "Compatibile con tutti i formati di immagine più diffusi",
        "Compatível com todos os formatos de imagem populares",
        "Compatible con todos los formatos de imagen habituales", "支援所有常見圖片格式",
        "Obsługuje wszystkie popularne formaty obrazów",
        "Compatível com todos os formatos de imagem populares",
        "يدعم جميع صيغ الصور الشائعة"]),
    ("Start creating today", [
        "Bắt đầu sáng tạo ngay hôm nay", "今すぐ創作を始めよう", "지금 바로 창작을 시작하세요",
        "Beginnen Sie noch heute mit dem Gestalten", "Commencez à créer dès aujourd’hui",
        "Empiece a crear hoy mismo", "Inizia a creare oggi stesso", "Comece a criar hoje mesmo",
        "Empieza a crear hoy mismo", "今天就開始創作", "Zacznij tworzyć już dziś",
        "Comece a criar hoje mesmo", "ابدأ الإبداع اليوم"]),
    ("Thank you for choosing Pilvo", [
        "Cảm ơn bạn đã chọn Pilvo", "Pilvo をお選びいただきありがとうございます",
        "Pilvo를 선택해 주셔서 감사합니다", "Vielen Dank für Ihr Vertrauen in Pilvo",
        "Merci d’avoir choisi Pilvo", "Gracias por elegir Pilvo", "Grazie per aver scelto Pilvo",
        "Obrigado por escolher o Pilvo", "Gracias por elegir Pilvo", "感謝您選擇 Pilvo",
        "Dziękujemy za wybranie Pilvo", "Obrigado por escolher o Pilvo", "شكرًا لاختيارك Pilvo"]),
]

ROWS = INTERFACE_ROWS + FEATURE_NAMES + HEADLINES + SLOGANS

OUTPUT = pathlib.Path(__file__).resolve().parents[2] / "resources" / "lang" / "lang.txt"

PLACEHOLDERS = ["%s", "pilvo%packname1"]


def problems():
    """Every way the rows break the table's rules, as readable lines."""
    found = []
    if len(INTERFACE_ROWS) != 31 or len(ROWS) != 57:
        found.append(f"expected 31 + 26 rows, have {len(INTERFACE_ROWS)} + "
                     f"{len(ROWS) - len(INTERFACE_ROWS)}")
    keys = [key for key, _ in ROWS]
    for key in set(k for k in keys if keys.count(k) > 1):
        found.append(f"duplicate key: {key!r}")
    for key, texts in ROWS:
        if len(texts) != len(LANGUAGES):
            found.append(f"{key!r}: {len(texts)} translations")
        if "," in key and key not in SPLIT_KEY_ROWS:
            found.append(f"{key!r}: comma in key")
        for lang, text in zip(LANGUAGES, texts):
            where = f"{key!r} [{lang}]"
            if not text or text != text.strip():
                found.append(f"{where}: empty or padded text")
            if any(c in text for c in ",\r\n\ufeff"):
                found.append(f"{where}: ASCII comma, line break or BOM")
            for token in PLACEHOLDERS:
                if key.count(token) != text.count(token):
                    found.append(f"{where}: placeholder {token!r} not kept")
    return found


def render():
    lines = (",".join([key] + texts) + ",\r\n" for key, texts in ROWS)
    return "".join(lines).encode("utf-8")


def main(argv):
    found = problems()
    if found:
        print("\n".join(found), file=sys.stderr)
        return 1
    data = render()
    if argv[1:] == ["--check"]:
        if not OUTPUT.exists() or OUTPUT.read_bytes() != data:
            print(f"{OUTPUT} is out of date; run {argv[0]}", file=sys.stderr)
            return 1
        return 0
    if argv[1:]:
        print(__doc__, file=sys.stderr)
        return 2
    OUTPUT.parent.mkdir(parents=True, exist_ok=True)
    OUTPUT.write_bytes(data)
    print(f"wrote {OUTPUT} ({len(data)} bytes, {len(ROWS)} lines)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
