@echo off
rem Counts the sources named, each and together; stops when wcount fails.
if "%1"=="" goto usage
wcount %1 %2 >counts.txt
if errorlevel 1 goto failed
type counts.txt
del counts.txt
for %%f in (*.h) do echo header: %%f
goto end
:usage
echo usage: check FILE FILE
goto end
:failed
echo wcount failed
:end
