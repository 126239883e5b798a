# cmake -DPAGINA=spesa.1 -DTESTO=spesa.txt -DGROFF=groff -P manuale_in_testo.cmake
# The manual page as plain text for a Windows user: rendered by groff in
# UTF-8 without bold or underlining, with CR LF line ends for Notepad.
execute_process(COMMAND ${GROFF} -k -t -man -Tutf8 -P-cbou ${PAGINA}
    OUTPUT_VARIABLE testo COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" "\r\n" testo "${testo}")
file(WRITE ${TESTO} "${testo}")
